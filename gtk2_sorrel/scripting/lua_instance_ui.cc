/* What GUI scripts talk to the user with: the namespace "LuaDialog". */
#include <lua5.3/lua.hpp>

#include "luabridge/luabridge.h"

#include "scripting/lua_dialog.h"
#include "scripting/lua_instance.h"

void
LuaInstance::bind_dialog (lua_State* L)
{
	using namespace LuaDialog;
	luabridge::getGlobalNamespace (L)
		.beginNamespace ("LuaDialog")
		.beginClass<Message> ("Message")
		.addConstructor<void (*) (std::string const&, std::string const&, Message::MessageType,
					  Message::ButtonType)> ()
		.addFunction ("run", &Message::run)
		.endClass ()
		.beginClass<Dialog> ("Dialog")
		.addConstructor<void (*) (std::string const&, luabridge::LuaRef)> ()
		.addCFunction ("run", &Dialog::run)
		.endClass ()
		.beginNamespace ("MessageType")
		.addConst ("Info", Message::Info)
		.addConst ("Warning", Message::Warning)
		.addConst ("Question", Message::Question)
		.addConst ("Error", Message::Error)
		.endNamespace ()
		.beginNamespace ("ButtonType")
		.addConst ("OK", Message::OK)
		.addConst ("Close", Message::Close)
		.addConst ("Cancel", Message::Cancel)
		.addConst ("Yes_No", Message::Yes_No)
		.addConst ("OK_Cancel", Message::OK_Cancel)
		.endNamespace ()
		.beginNamespace ("Response")
		.addConst ("OK", 0)
		.addConst ("Cancel", 1)
		.addConst ("Close", 2)
		.addConst ("Yes", 3)
		.addConst ("No", 4)
		.addConst ("None", -1)
		.endNamespace ()
		.beginClass<ProgressWindow> ("ProgressWindow")
		.addConstructor<void (*) (std::string const&, bool)> ()
		.addFunction ("progress", &ProgressWindow::progress)
		.addFunction ("done", &ProgressWindow::done)
		.addFunction ("canceled", &ProgressWindow::canceled)
		.endClass ()
		.endNamespace ();
	lua_settop (L, 0);
}
