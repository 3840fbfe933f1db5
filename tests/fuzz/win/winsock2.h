#pragma once
#include "windows.h"

#include <arpa/inet.h>
