// The printers folder the program lists: the shell's and the spooler's.
#include "shell_printers.h"

ShellPrinterSource& PrinterSource() { return SystemPrinters(); }
