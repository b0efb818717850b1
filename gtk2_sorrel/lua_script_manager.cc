/*
 * Passes a translated title to the base window, nothing more.
 */
#include "lua_script_manager.h"

#include "i18n.h"

LuaScriptManager::LuaScriptManager ()
	: SorrelWindow (_("Script Manager"))
{
}
