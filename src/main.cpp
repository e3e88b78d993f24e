/*
 * Program entry point: hands the arguments to runCorvale and returns its exit code.
 */
#include "app/appmain.h"

int main(int argc, char** argv) { return runCorvale(argc, argv); }
