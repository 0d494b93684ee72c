// The document: holds nothing.
#include "app/CTessalyDoc.h"
