#include "menu/menu_manager.h"

umainmenu::menu_manager* g_mainmenu = nullptr;
