// Makes the build generate ui_mainwindow.h for this library.
#include "mainwindowform.h"
