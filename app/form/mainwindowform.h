#pragma once

// The main window's generated form. Everything that lays out or drives the window's widgets
// includes this header and links vantorel_form.
#include "ui_mainwindow.h"
