#include "scripting/lua_script_manager.h"

#include "app/i18n.h"

LuaScriptManager::LuaScriptManager ()
	: SorrelWindow (_ ("Script Manager"))
{
}
