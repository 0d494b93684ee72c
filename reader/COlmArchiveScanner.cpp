// The archive scanner: local-header search, entry list and extraction.
#include "reader/COlmArchiveScanner.h"

COlmArchiveScanner::COlmArchiveScanner() = default;
COlmArchiveScanner::~COlmArchiveScanner() = default;
