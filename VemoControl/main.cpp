/*
 * Entry point: the toolkit's macro makes App the application class and supplies main.
 */
#include "app/app.h"

wxIMPLEMENT_APP(App);
