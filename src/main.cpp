/*
 * Builds the application object and returns what its Run gives as the exit code.
 */
#include "app/CMovrelApp.h"

int main(int argc, char* argv[]) {
    CMovrelApp app(argc, argv);
    return app.Run();
}
