/*
 * Runs the program through runKezStudent, whose result becomes the exit code.
 */
#include "Startup.h"

int main(int argc, char* argv[])
{
    return runKezStudent(argc, argv);
}
