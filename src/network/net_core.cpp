#include "network/net_core.h"

net_core* unet = nullptr;
net_server* net_server::s_instance = nullptr;
