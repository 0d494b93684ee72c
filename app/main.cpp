// Starts Lumeris: one copy per machine, the main window maximised.
#include "app/CInstanceMutex.h"
#include "app/CTessalyApp.h"

// Taken before the application object exists, held until the process ends.
static CInstanceMutex g_instanceMutex(kInstanceMutexName);

int main(int argc, char** argv)
{
    CTessalyApp::PrepareProcess();
    CTessalyApp app(argc, argv); // also starts the MIME library
    if (!app.InitInstance(g_instanceMutex)) return 0;
    return CTessalyApp::exec();
}
