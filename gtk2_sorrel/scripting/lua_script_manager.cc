#include "scripting/lua_script_manager.h"

#include "config/i18n.h"

LuaScriptManager::LuaScriptManager ()
	: SorrelWindow (_ ("Script Manager"))
{
}
