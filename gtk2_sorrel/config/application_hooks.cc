/*
 * Defines the static members of the hooks interface and the fallbacks used when no override
 * answers.
 */
#include "config/application_hooks.h"

#include "config/gui_object_state.h"

ApplicationHooks* ApplicationHooks::_instance = 0;
ApplicationHooks::SplashWindow* ApplicationHooks::_splash = 0;
sigc::signal<void, SORREL::samplepos_t> ApplicationHooks::Clock;
sigc::signal<void> ApplicationHooks::CloseAllDialogs;

GUIObjectState&
ApplicationHooks::gui_object_state_ref ()
{
	// Built on the first call and shared by later ones, so state written here can be read back.
	static GUIObjectState own;
	return own;
}

std::string const&
ApplicationHooks::announcement () const
{
	// Static because the caller gets a reference that must outlive the call.
	static std::string const none;
	return none;
}

std::map<std::string, std::string>
ApplicationHooks::route_setup_info (std::string const&)
{
	return std::map<std::string, std::string> ();
}

void
ApplicationHooks::session_add_midi_route (bool, SORREL::RouteGroup*, uint32_t, std::string const&, bool,
					  std::shared_ptr<SORREL::PluginInfo>, SORREL::Plugin::PresetRecord*, uint32_t)
{
}
