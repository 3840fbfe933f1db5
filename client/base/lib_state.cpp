#include "lib_state.h"

LibState g_lib;

void ResetServiceProperties() {
    g_lib.properties.communicateMode = kDefaultCommunicateMode;
    g_lib.properties.timer = kDefaultTimer;
    g_lib.properties.useBroadAddress = kDefaultUseBroadAddress;
    g_lib.properties.size = sizeof(ServiceProperties);
}
