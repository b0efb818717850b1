/* The application object: its window proxies and the creators of the
 * windows that need arguments. */
#include "guikit/bindings.h"
#include "kiln/xml++.h"
#include "sorrel/rc_configuration.h"

#include "app/sorrel_ui.h"
#include "transport/audio_clock.h"

std::vector<WM::ProxyBase*>
SORREL_UI::window_proxies ()
{
	return { &key_editor,
		 &session_option_editor,
		 &speaker_config_window,
		 &about,
		 &add_route_dialog,
		 &add_video_dialog,
		 &route_params,
		 &audio_midi_setup,
		 &export_video_dialog,
		 &lua_script_window,
		 &bundle_manager,
		 &location_ui,
		 &big_clock_window,
		 &big_transport_window,
		 &virtual_keyboard_window,
		 &audio_port_matrix,
		 &midi_port_matrix,
		 &idleometer,
		 &plugin_dsp_load_window,
		 &transport_masters_window };
}

void
SORREL_UI::restore_proxies_and_register ()
{
	if (XMLNode* ui_xml = SORREL::Config->extra_xml ("UI")) {
		/* the engine set-up dialog does not reopen from saved state */
		WM::ProxyBase* const restored[] = {
			&key_editor,
			&session_option_editor,
			&speaker_config_window,
			&about,
			&add_route_dialog,
			&add_video_dialog,
			&route_params,
			&bundle_manager,
			&location_ui,
			&big_clock_window,
			&big_transport_window,
			&virtual_keyboard_window,
			&audio_port_matrix,
			&midi_port_matrix,
			&export_video_dialog,
			&lua_script_window,
			&idleometer,
			&plugin_dsp_load_window,
			&transport_masters_window,
		};
		for (WM::ProxyBase* p : restored) {
			p->set_state (*ui_xml, 0);
		}
	}

	for (WM::ProxyBase* p : window_proxies ()) {
		WM::Manager::instance ().register_window (p);
	}

	/* the add-tracks dialog opens at the pointer, with its saved size */
	add_route_dialog.set_state_mask (Guikit::WindowProxy::Size);
	/* the Window menu shows it through its proxy, not through add_route */
	add_route_dialog.signal_map.connect (sigc::mem_fun (*this, &SORREL_UI::connect_add_route_dialog));
}

SessionOptionEditor*
SORREL_UI::create_session_option_editor ()
{
	return new SessionOptionEditor (_session);
}

AddVideoDialog*
SORREL_UI::create_add_video_dialog ()
{
	return new AddVideoDialog (_session);
}

BundleManager*
SORREL_UI::create_bundle_manager ()
{
	return new BundleManager (_session);
}

BigClockWindow*
SORREL_UI::create_big_clock_window ()
{
	return new BigClockWindow (*big_clock);
}

BigTransportWindow*
SORREL_UI::create_big_transport_window ()
{
	BigTransportWindow* w = new BigTransportWindow;
	w->set_session (_session);
	return w;
}

VirtualKeyboardWindow*
SORREL_UI::create_virtual_keyboard_window ()
{
	VirtualKeyboardWindow* w = new VirtualKeyboardWindow;
	w->set_session (_session);
	return w;
}

GlobalPortMatrixWindow*
SORREL_UI::create_global_port_matrix (SORREL::DataType type)
{
	if (!_session) {
		return 0;
	}
	return new GlobalPortMatrixWindow (_session, type);
}

KeyEditor*
SORREL_UI::create_key_editor ()
{
	KeyEditor* ke = new KeyEditor;
	for (Guikit::Bindings* b : Guikit::Bindings::all ()) {
		ke->add_tab (b->name (), *b);
	}
	return ke;
}
