/*
 * Builds the preference rows and pages that need more than one plain check box or slider, among
 * them control surfaces, undo, buffering, click, keyboard and MIDI ports. A widget's signal writes
 * its value straight to the configuration, the keyboard statics or the engine, and
 * set_state_from_config or parameter_changed carries the stored value back to the widget. Showing
 * a value can raise the same signals as a user's edit, so some classes guard with a flag while
 * others just write the equal value back. Control surface and MIDI port rows treat a click as a
 * request and follow what the engine announces, delivered through Guikit::UI.
 */
#include "preferences/rc_option_rows.h"

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stock.h>

#include <map>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/sgettext.h"
#include "peakdraw/wave_view.h"
#include "sorrel/audioengine.h"
#include "sorrel/control_protocol_manager.h"
#include "sorrel/rc_configuration.h"
#include "surfaces/osc_control_protocol.h"

#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_keyboard.h"
#include "config/sorrel_window.h"
#include "config/ui_configuration.h"
#include "editing_dialogs/sound_file_browser.h"

namespace {

// The row count doubles as the index of the first free row. With 4 rows in use a caller gets n =
// 4, resizes to n + 2 and attaches at rows 4 and 5. It has to be read before the resize.
int
rows_of (Gtk::Table& t)
{
	return int (t.property_n_rows ());
}

} // namespace

// Fills the combo with the models this processor supports and moves the configuration off any it
// does not. With ftz true and daz false the list holds two entries, and a stored DenormalDAZ or
// DenormalFTZDAZ becomes DenormalNone, so the stored value is one the combo can show.
void
add_denormal_models (ComboOption<SORREL::DenormalModel>& dm, SORREL::RCConfiguration& c, bool ftz, bool daz)
{
	using namespace SORREL;
	// Counts the entries added, starting at 1 for DenormalNone, which needs no processor support.
	int offered = 1;
	dm.add (DenormalNone, _ ("no processor handling"));
	if (ftz) {
		dm.add (DenormalFTZ, _ ("use FlushToZero"));
		++offered;
	} else if (c.get_denormal_model () == DenormalFTZ) {
		c.set_denormal_model (DenormalNone);
	}
	if (daz) {
		dm.add (DenormalDAZ, _ ("use DenormalsAreZero"));
		++offered;
	} else if (c.get_denormal_model () == DenormalDAZ) {
		c.set_denormal_model (DenormalNone);
	}
	if (ftz && daz) {
		dm.add (DenormalFTZDAZ, _ ("use FlushToZero and DenormalsAreZero"));
		++offered;
	} else if (c.get_denormal_model () == DenormalFTZDAZ) {
		c.set_denormal_model (DenormalNone);
	}
	// With neither feature present only DenormalNone was added, so there is nothing to choose and
	// the combo is greyed out.
	if (offered == 1) {
		dm.set_sensitive (false);
	}
}

// Shows a 32-bit mask as n check boxes, bit i for column i + 1. For i = 1 the label reads column 2
// with actions 3 and 4, and the mask is 1u << 1 = 2. Keep n at 32 or below, since a wider shift of
// 1u is undefined in C++.
ColumVisibilityOption::ColumVisibilityOption (std::string const& id, std::string const& name, unsigned int n,
					      boost::function<uint32_t ()> get, boost::function<bool (uint32_t)> set)
	: Option (id, name)
	, _vbox (false, 0)
	, _heading (name)
	, _get (get)
	, _set (set)
{
	for (unsigned int i = 0; i < n; ++i) {
		Gtk::CheckButton* b = Gtk::manage (new Gtk::CheckButton (
			string_compose (_ ("Column %1 (Actions %2 + %3)"), i + 1, 2 * i + 1, 2 * i + 2)));
		b->signal_toggled ().connect (
			sigc::bind (sigc::mem_fun (*this, &ColumVisibilityOption::column_toggled), i));
		_vbox.pack_start (*b, Gtk::PACK_EXPAND_WIDGET);
		_buttons.push_back (b);
	}
	set_state_from_config ();
}

// Brings the boxes in line with the stored mask; a missing getter counts as 0. A mask of 5 ticks
// columns 1 and 3. A box changed here does raise column_toggled, but that finds its bit already
// equal to the stored one and writes nothing.
void
ColumVisibilityOption::set_state_from_config ()
{
	uint32_t const v = _get ? _get () : 0;
	for (unsigned int i = 0; i < _buttons.size (); ++i) {
		bool const on = v & (1u << i);
		if (_buttons[i]->get_active () != on) {
			_buttons[i]->set_active (on);
		}
	}
}

void
ColumVisibilityOption::add_to_page (OptionEditorPage* p)
{
	_heading.add_to_page (p);
	add_widget_to_page (p, &_vbox);
}

// Changes only bit i of the stored mask. With 5 stored, ticking column 2 gives 5 | 2 = 7, and
// unticking column 1 gives 5 & ~1 = 4.
void
ColumVisibilityOption::column_toggled (unsigned int i)
{
	uint32_t const v = _get ? _get () : 0;
	/* from the stored value: other bits may have changed meanwhile */
	uint32_t const x = _buttons[i]->get_active () ? (v | (1u << i)) : (v & ~(1u << i));
	// The comparison ends the round trip between showing and storing: a toggle that came from
	// set_state_from_config yields x == v.
	if (x != v && _set) {
		_set (x);
	}
}

// The slider runs from -50 to -0.5 dBFS. The configuration keeps a double while the slider works
// in float, hence the conversions both ways.
ClipLevelOptions::ClipLevelOptions ()
	: HSliderOption (
		  "waveform-clip-level", _ ("Waveform Clip Level (dBFS)"),
		  [] () { return float (UIConfiguration::instance ().get_waveform_clip_level ()); },
		  [] (float v) { return UIConfiguration::instance ().set_waveform_clip_level (double (v)); }, -50.0,
		  -0.5, 0.1, 1.0, 1.0, false)
	, _reading (false)
{
}

// Handles two keys. The level goes to the wave drawing code as well as to the slider, so waveforms
// follow a change made anywhere; the clipping switch only decides whether the slider can be moved.
void
ClipLevelOptions::parameter_changed (std::string const& p)
{
	UIConfiguration& c = UIConfiguration::instance ();
	if (p == "waveform-clip-level") {
		SorrelWaveView::WaveView::set_clip_level (c.get_waveform_clip_level ());
		/* the stored level may lie above the slider's top: showing it
		 * there must not store the top */
		_reading = true;
		HSliderOption::set_state_from_config ();
		_reading = false;
	}
	if (p == "show-waveform-clipping") {
		_hscale.set_sensitive (c.get_show_waveform_clipping ());
	}
}

// Goes through parameter_changed instead of the base method, so that the slider is updated with
// _reading set and the wave views get the level at the same time.
void
ClipLevelOptions::set_state_from_config ()
{
	parameter_changed ("waveform-clip-level");
	parameter_changed ("show-waveform-clipping");
}

// Slider movements reach the configuration only outside a refresh. With a stored level of 0 the
// slider can go no further than -0.5; without this check, merely showing it would overwrite the 0
// with -0.5.
void
ClipLevelOptions::changed ()
{
	if (!_reading) {
		HSliderOption::changed ();
	}
}

// The slider's float is cut to a whole number before it is stored, and with set_digits (0) the
// scale itself moves in whole numbers too.
VstTimeOutSliderOption::VstTimeOutSliderOption (SORREL::RCConfiguration* c)
	: HSliderOption (
		  "vst-scan-timeout", _ ("Scan Time Out"), [c] () { return float (c->get_vst_scan_timeout ()); },
		  [c] (float v) { return c->set_vst_scan_timeout (int32_t (v)); }, 0, 3000, 50, 50, 1.0, false)
{
	_label.set_alignment (1.0, 0.5);
	_hscale.set_digits (0);
	_hscale.set_draw_value (false);
	// The marks show the unit: 300 is labelled 30 sec and 600 is labelled 1 min, so the stored
	// value counts tenths of a second. The 0 at the left end means no limit, hence the infinity
	// sign. The scale's own number is hidden because it would show these raw tenths.
	_hscale.add_mark (0, Gtk::POS_TOP, _ ("\u221e")); // infinity
	_hscale.add_mark (300, Gtk::POS_TOP, _ ("30 sec"));
	_hscale.add_mark (600, Gtk::POS_TOP, _ ("1 min"));
	_hscale.add_mark (1200, Gtk::POS_TOP, _ ("2 mins"));
	_hscale.add_mark (1800, Gtk::POS_TOP, _ ("3 mins"));
	_hscale.add_mark (2400, Gtk::POS_TOP, _ ("4 mins"));
	_hscale.add_mark (3000, Gtk::POS_TOP, _ ("5 mins"));
	_hscale.set_tooltip_text (_ ("Specify the default timeout for plugin instantiation. Plugins that require more "
				     "time to load will be blacklisted. A value of 0 disables the timeout."));
}

// Lays out the protocol list with its settings button and connects them to the protocol manager.
// The list itself stays empty until set_state_from_config fills it.
ControlSurfacesOptions::ControlSurfacesOptions ()
	: _store (Gtk::ListStore::create (_model))
	, _view (_store)
	, _ignore_view_change (0)
	, _edit_button (Gtk::manage (new Gtk::Button (_ ("Show Protocol Settings"))))
{
	_view.append_column_editable (_ ("Enable"), _model.enabled);
	_view.append_column (_ ("Control Surface Protocol"), _model.name);
	if (Gtk::TreeViewColumn* c = _view.get_column (1)) {
		c->set_resizable (true);
		c->set_expand (true);
	}

	Gtk::HBox* edit_box = Gtk::manage (new Gtk::HBox (false, 3));
	Gtk::Label* label = Gtk::manage (
		new Gtk::Label (_ ("Edit the settings for selected protocol (it must be ENABLED first):")));
	edit_box->pack_start (*label, false, false);
	edit_box->pack_start (*_edit_button, true, true);
	_edit_button->signal_clicked ().connect (sigc::mem_fun (*this, &ControlSurfacesOptions::edit_btn_clicked));
	// Nothing is selected yet; set_edit_sensitivity enables the button once a suitable row is.
	_edit_button->set_sensitive (false);

	int const n = rows_of (table);
	table.resize (n + 2, 3);
	table.attach (_view, 0, 3, n, n + 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 0);
	table.attach (*edit_box, 0, 3, n + 1, n + 2, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 0);

	/* announced from any thread; shown in ours */
	SORREL::ControlProtocolManager::instance ().ProtocolStatusChange.connect (
		_protocol_status_connection, invalidator (*this),
		[this] (SORREL::ControlProtocolInfo* i) { protocol_status_changed (i); }, Guikit::UI::instance ());

	// The editable Enable column writes a click into the store by itself, so the store's row
	// change is where a tick is noticed. It is also raised by writes from code, which view_changed
	// has to tell apart.
	_store->signal_row_changed ().connect (sigc::mem_fun (*this, &ControlSurfacesOptions::view_changed), true);
	// The false puts this handler ahead of the tree view's own, which consumes button presses and
	// would keep a later handler from seeing the double click.
	_view.signal_button_press_event ().connect (sigc::mem_fun (*this, &ControlSurfacesOptions::edit_clicked),
						    false);
	_view.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &ControlSurfacesOptions::selection_changed));
}

// Rebuilds the list from the manager, leaving out protocols marked hidden. Clearing the store also
// drops the selection, so the button's state is worked out again at the end.
void
ControlSurfacesOptions::set_state_from_config ()
{
	_store->clear ();
	for (SORREL::ControlProtocolInfo* i : SORREL::ControlProtocolManager::instance ().control_protocol_info ()) {
		if (i->hidden) {
			continue;
		}
		/* the record goes in last: the row changes raised while filling
		 * find either no record or the engine's own state, so filling
		 * starts or stops nothing */
		Gtk::TreeModel::Row r = *_store->append ();
		r[_model.name] = i->name;
		// A protocol counts as enabled while its object exists; the same pointer test is used
		// wherever the tick is compared with the engine.
		r[_model.enabled] = i->protocol != nullptr;
		r[_model.protocol_info] = i;
	}
	set_edit_sensitivity ();
}

// The button works only for a selected, ticked row whose protocol object exists and has an editor.
// The conditions are tested in that order, so a row without a record or a protocol that is not
// running is never dereferenced.
void
ControlSurfacesOptions::set_edit_sensitivity ()
{
	bool editable = false;
	if (Gtk::TreeModel::iterator i = _view.get_selection ()->get_selected ()) {
		SORREL::ControlProtocolInfo* cpi = (*i)[_model.protocol_info];
		editable = (*i)[_model.enabled] && cpi && cpi->protocol && cpi->protocol->has_editor ();
	}
	_edit_button->set_sensitive (editable);
}

void
ControlSurfacesOptions::selection_changed ()
{
	set_edit_sensitivity ();
}

// Turns a tick into a start or stop of the protocol. Changes made by protocol_status_changed are
// skipped through _ignore_view_change, and rows still being filled through their missing record.
// The engine is called only when the tick differs from its state, so a rename or an equal value
// starts nothing.
void
ControlSurfacesOptions::view_changed (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const& i)
{
	if (_ignore_view_change) {
		return;
	}
	SORREL::ControlProtocolInfo* cpi = (*i)[_model.protocol_info];
	if (!cpi) {
		return;
	}
	bool const wanted = (*i)[_model.enabled];
	/* the results are not looked at: the row shows the engine's state
	 * once the engine announces it */
	if (wanted != (cpi->protocol != nullptr)) {
		if (cpi->protocol) {
			// Stopping withdraws the mark, so a status change that follows is not taken for the
			// result of a user's start.
			_ticked.erase (cpi);
			SORREL::ControlProtocolManager::instance ().deactivate (*cpi);
		} else {
			// _ticked remembers that the user asked for this start, as opposed to one begun
			// elsewhere. It is entered before activate so that a status announced during that call
			// already finds it.
			_ticked.insert (cpi);
			SORREL::ControlProtocolManager::instance ().activate (*cpi);
		}
	}
	set_edit_sensitivity ();
}

// Runs in the GUI thread when the engine reports a protocol started or stopped. It corrects the
// row's tick, and for a start the user asked for it goes on to see whether the protocol can
// listen. A protocol without a row is ignored.
void
ControlSurfacesOptions::protocol_status_changed (SORREL::ControlProtocolInfo* cpi)
{
	for (Gtk::TreeModel::iterator i = _store->children ().begin (); i != _store->children ().end (); ++i) {
		if ((*i)[_model.protocol_info] != cpi) {
			continue;
		}
		// Writing the cell raises view_changed at once, so the counter is up for just this write.
		++_ignore_view_change;
		(*i)[_model.enabled] = cpi->protocol != nullptr;
		--_ignore_view_change;
		set_edit_sensitivity ();
		// The erase comes first so that the mark is used up whatever the outcome. Only a user's
		// start that left a protocol object behind is watched; one that failed ends here with the
		// tick removed.
		if (_ticked.erase (cpi) && cpi->protocol) {
			watch_listening (cpi);
		}
		return;
	}
}

// Applies to OSC only: the cast gives null for other protocols and for a protocol that is gone.
// Listening succeeds or fails some time after activation, so the verdict is awaited through
// StatusChanged.
void
ControlSurfacesOptions::watch_listening (SORREL::ControlProtocolInfo* cpi)
{
	SorrelSurfaces::OSCControlProtocol* osc = dynamic_cast<SorrelSurfaces::OSCControlProtocol*> (cpi->protocol);
	if (!osc) {
		return;
	}
	// There is one set of connections, so a new watch replaces an earlier one.
	_listen_connections.drop_connections ();
	/* it tries in its own thread, at once for a port of its settings or
	 * at its first round */
	osc->StatusChanged.connect (
		_listen_connections, invalidator (*this), [this, cpi] () { check_listening (cpi); },
		Guikit::UI::instance ());
	// The attempt may have finished before the connection was made, in which case no further
	// signal need come. Checking once after connecting covers that.
	check_listening (cpi);
}

// Decides between three states: a URL means it listens and the watch ends, neither URL nor error
// means it has not tried and the watch goes on, and an error without a URL ends the watch with a
// message. The protocol is looked up again from cpi because it may have been stopped since the
// watch began.
void
ControlSurfacesOptions::check_listening (SORREL::ControlProtocolInfo* cpi)
{
	SorrelSurfaces::OSCControlProtocol* osc = dynamic_cast<SorrelSurfaces::OSCControlProtocol*> (cpi->protocol);
	if (!osc) {
		_listen_connections.drop_connections ();
		return;
	}
	std::string const why = osc->error ();
	// The URL outranks the error text: if both are set, the protocol is listening and nothing is
	// shown.
	if (!osc->url ().empty ()) {
		_listen_connections.drop_connections ();
		return;
	}
	if (why.empty ()) {
		/* not tried yet */
		return;
	}
	// Dropped before the dialog is built, so that further status changes cannot raise a second
	// message for the same start.
	_listen_connections.drop_connections ();
	// GTK returns the topmost ancestor even when the view is not inside a window, so both the cast
	// and get_is_toplevel are needed before it may serve as the dialog's parent.
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (_view.get_toplevel ());
	std::string const text =
		string_compose (_ ("%1 is not listening: it cannot use UDP port %2."), cpi->name, osc->port ());
	if (top && top->get_is_toplevel ()) {
		_listen_message.reset (
			new Gtk::MessageDialog (*top, text, false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE));
	} else {
		_listen_message.reset (new Gtk::MessageDialog (text, false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE));
	}
	_listen_message->set_title (_ ("Control Surfaces"));
	_listen_message->set_secondary_text (
		string_compose (_ ("%1\n\nAnother program may hold the port. Choose another one in the protocol's "
				   "settings."),
				why));
	_listen_message->add_button (_ ("Show Protocol Settings"), Gtk::RESPONSE_ACCEPT);
	_listen_message->add_button (Gtk::Stock::CLOSE, Gtk::RESPONSE_CLOSE);
	_listen_message->set_default_response (Gtk::RESPONSE_ACCEPT);
	// The dialog is not modal, so the protocol may have been stopped by the time the user answers;
	// show_settings tests for that itself. The dialog cannot be deleted inside its own signal,
	// hence the idle call.
	_listen_message->signal_response ().connect ([this, cpi] (int r) {
		_listen_message->hide ();
		if (r == Gtk::RESPONSE_ACCEPT) {
			show_settings (cpi);
		}
		/* gone once the handler returns */
		Glib::signal_idle ().connect_once ([this] () { _listen_message.reset (); });
	});
	_listen_message->present ();
}

// Returns false in either case, so the tree view still handles the press for selection and
// editing.
bool
ControlSurfacesOptions::edit_clicked (GdkEventButton* ev)
{
	if (ev->type == GDK_2BUTTON_PRESS) {
		edit_btn_clicked ();
	}
	return false;
}

void
ControlSurfacesOptions::edit_btn_clicked ()
{
	Gtk::TreeModel::iterator i = _view.get_selection ()->get_selected ();
	if (!i || !(*i)[_model.enabled]) {
		return;
	}
	show_settings ((*i)[_model.protocol_info]);
}

// Shows the protocol's editor, in its existing window if it has one and otherwise in a new one.
// Callers need not check anything: a null record, a stopped protocol and one without an editor all
// return quietly.
void
ControlSurfacesOptions::show_settings (SORREL::ControlProtocolInfo* cpi)
{
	if (!cpi || !cpi->protocol || !cpi->protocol->has_editor ()) {
		return;
	}
	Gtk::Widget* gui = static_cast<Gtk::Widget*> (cpi->protocol->get_gui ());
	if (!gui) {
		return;
	}
	// A GTK widget can have only one parent, so an editor that is already placed must not be added
	// again; its window is brought to the front instead.
	if (gui->get_parent ()) {
		if (Gtk::Window* w = dynamic_cast<Gtk::Window*> (gui->get_toplevel ())) {
			w->present ();
		}
		return;
	}
	/* not recorded here: the next request finds the window as the
	 * editor's parent, and it stays with the editor */
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (_view.get_toplevel ());
	SorrelWindow* win = (top && top->get_is_toplevel ()) ? new SorrelWindow (*top, _ ("Control Protocol Settings"))
							     : new SorrelWindow (_ ("Control Protocol Settings"));
	win->add (*gui);
	gui->show ();
	win->present ();
}

// Adds nine rows below whatever the page already holds: three switches, URL, folder, a spacer, a
// heading, and the monitor's label and path. The offsets from n are fixed, so a row put in between
// means shifting those after it and the resize.
VideoTimelineOptions::VideoTimelineOptions (SORREL::RCConfiguration* c)
	: _rc (c)
	, _export_info (_ ("Show Video Export Info before export"))
	, _server_dialog (_ ("Show Video Server Startup Dialog"))
	, _advanced (_ ("Advanced Setup (remote video server)"))
	, _browse (_ ("Browse..."))
{
	Gtk::AttachOptions const ef = Gtk::EXPAND | Gtk::FILL;
	int n = rows_of (table);
	table.resize (n + 9, 4);

	table.attach (_export_info, 1, 4, n, n + 1, ef, ef, 0, 0);
	_export_info.set_tooltip_markup (_ (
		"<b>When enabled</b> an information window with details is displayed before the video-export dialog."));
	_export_info.signal_toggled ().connect (
		sigc::mem_fun (*this, &VideoTimelineOptions::show_video_export_info_toggled));

	table.attach (_server_dialog, 1, 4, n + 1, n + 2, ef, ef, 0, 0);
	_server_dialog.set_tooltip_markup (
		_ ("<b>When enabled</b> the video server is never launched automatically without confirmation"));
	_server_dialog.signal_toggled ().connect (
		sigc::mem_fun (*this, &VideoTimelineOptions::show_video_server_dialog_toggled));

	table.attach (_advanced, 1, 4, n + 2, n + 3, Gtk::FILL, ef, 0, 0);
	_advanced.set_tooltip_markup (
		_ ("<b>When enabled</b> you can specify a custom video-server URL and docroot. - Do not enable this "
		   "option unless you know what you are doing."));
	_advanced.signal_toggled ().connect (
		sigc::mem_fun (*this, &VideoTimelineOptions::video_advanced_setup_toggled));

	Gtk::Label* l = Gtk::manage (new Gtk::Label (_ ("Video Server URL:")));
	l->set_alignment (0, 0.5);
	table.attach (*l, 1, 2, n + 3, n + 4, Gtk::FILL, ef, 0, 0);
	table.attach (_url, 2, 4, n + 3, n + 4, Gtk::FILL, ef, 0, 0);
	_url.set_tooltip_text (_ ("Base URL of the video server including http prefix. This is usually 'http://"
				  "hostname.example.org:1554/' and defaults to 'http://127.0.0.1:1554/' when the "
				  "video server is running locally"));

	l = Gtk::manage (new Gtk::Label (_ ("Video Folder:")));
	l->set_alignment (0, 0.5);
	table.attach (*l, 1, 2, n + 4, n + 5, Gtk::FILL, ef, 0, 0);
	table.attach (_docroot, 2, 4, n + 4, n + 5, ef, ef, 0, 0);
	_docroot.set_tooltip_text (
		_ ("Local path to the video-server document-root. Only files below this directory will be accessible "
		   "by the video-server. If the server run on a remote host, it should point to a network mounted "
		   "folder of the server's docroot or be left empty if it is unavailable. It is used for the local "
		   "video-monitor and file-browsing when opening/adding a video file."));

	table.attach (*Gtk::manage (new Gtk::Label ("")), 0, 4, n + 5, n + 6, ef, ef, 0, 0);

	l = Gtk::manage (new Gtk::Label ());
	l->set_markup (string_compose ("<b>%1</b>", _ ("Video Monitor")));
	l->set_alignment (0, 0.5);
	table.attach (*l, 0, 4, n + 6, n + 7, ef, ef, 0, 0);

	l = Gtk::manage (new Gtk::Label (
		string_compose (_ ("Custom Path to Video Monitor (%1) - leave empty for default:"), "PellumView.app")));
	l->set_alignment (0, 0.5);
	table.attach (*l, 1, 4, n + 7, n + 8, Gtk::FILL, ef, 0, 0);
	table.attach (_monitor, 2, 3, n + 8, n + 9, ef, ef, 0, 0);
	table.attach (_browse, 3, 4, n + 8, n + 9, Gtk::FILL, ef, 0, 0);
	_monitor.set_tooltip_text (
		_ ("Set a custom path to the Video Monitor Executable, changing this requires a restart."));

	/* every edit is stored; an equal text is not announced again */
	_url.signal_changed ().connect (sigc::mem_fun (*this, &VideoTimelineOptions::server_url_changed));
	// The configuration may answer an edit by calling parameter_changed, which sets the same text
	// again. GTK leaves an entry alone when the text is equal, so the cursor stays where the user
	// is typing.
	_url.signal_activate ().connect (sigc::mem_fun (*this, &VideoTimelineOptions::server_url_changed));
	_docroot.signal_changed ().connect (sigc::mem_fun (*this, &VideoTimelineOptions::server_docroot_changed));
	_docroot.signal_activate ().connect (sigc::mem_fun (*this, &VideoTimelineOptions::server_docroot_changed));
	_monitor.signal_changed ().connect (sigc::mem_fun (*this, &VideoTimelineOptions::custom_pellum_path_changed));
	_browse.signal_clicked ().connect (sigc::mem_fun (*this, &VideoTimelineOptions::pellum_browse_clicked));
}

void
VideoTimelineOptions::show_video_export_info_toggled ()
{
	_rc->set_show_video_export_info (_export_info.get_active ());
}

void
VideoTimelineOptions::show_video_server_dialog_toggled ()
{
	_rc->set_show_video_server_dialog (_server_dialog.get_active ());
}

void
VideoTimelineOptions::video_advanced_setup_toggled ()
{
	_rc->set_video_advanced_setup (_advanced.get_active ());
}

void
VideoTimelineOptions::server_url_changed ()
{
	_rc->set_video_server_url (_url.get_text ());
}

void
VideoTimelineOptions::server_docroot_changed ()
{
	_rc->set_video_server_docroot (_docroot.get_text ());
}

void
VideoTimelineOptions::custom_pellum_path_changed ()
{
	_rc->set_pellum_binary (_monitor.get_text ());
}

// Replays the keys through parameter_changed, which keeps the reading of each value in one place.
// A new setting needs its key both here and there.
void
VideoTimelineOptions::set_state_from_config ()
{
	for (char const* k : { "video-server-url", "video-server-docroot", "show-video-export-info",
			       "show-video-server-dialog", "video-advanced-setup", "pellum-binary" }) {
		parameter_changed (k);
	}
}

// Keys that belong to other rows fall through without effect. Setting a check box to a new state
// runs its toggled handler, which stores the value it was just given.
void
VideoTimelineOptions::parameter_changed (std::string const& p)
{
	if (p == "video-server-url") {
		_url.set_text (_rc->get_video_server_url ());
	} else if (p == "video-server-docroot") {
		_docroot.set_text (_rc->get_video_server_docroot ());
	} else if (p == "show-video-export-info") {
		_export_info.set_active (_rc->get_show_video_export_info ());
	} else if (p == "show-video-server-dialog") {
		_server_dialog.set_active (_rc->get_show_video_server_dialog ());
	} else if (p == "video-advanced-setup") {
		// The URL and folder can be edited only while the advanced setup is on; their stored
		// values stay as they are when it is switched off.
		bool const yn = _rc->get_video_advanced_setup ();
		_advanced.set_active (yn);
		_docroot.set_sensitive (yn);
		_url.set_sensitive (yn);
	} else if (p == "pellum-binary") {
		_monitor.set_text (_rc->get_pellum_binary ());
	}
}

// Stores a chosen player and returns true, or returns false and leaves the stored path untouched
// when the path is empty or nothing exists there. For a bundle Foo.app the program is looked for
// at Foo.app/Contents/MacOS/pellum, but Foo.app is what gets stored. Going back to the default is
// done by emptying the entry, not through this method.
bool
VideoTimelineOptions::choose_monitor (std::string const& path)
{
	if (path.empty ()) {
		return false;
	}
	auto usable = [] (std::string const& f) {
		return Glib::file_test (f, Glib::FILE_TEST_EXISTS) ||
		       Glib::file_test (f, Glib::FILE_TEST_IS_EXECUTABLE);
	};
	/* a bundle is stored as itself, not as the program inside it */
	if (!usable (Glib::build_filename (path, "Contents/MacOS/pellum")) && !usable (path)) {
		return false;
	}
	_rc->set_pellum_binary (path);
	return true;
}

// Runs the chooser modally, starting at the stored path. The entry is not set here; it follows
// when parameter_changed is called for pellum-binary.
void
VideoTimelineOptions::pellum_browse_clicked ()
{
	Gtk::FileChooserDialog d (_ ("Set Video Monitor Executable"), Gtk::FILE_CHOOSER_ACTION_OPEN);
	d.set_filename (_rc->get_pellum_binary ());
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	if (d.run () != Gtk::RESPONSE_OK) {
		return;
	}
	choose_monitor (d.get_filename ());
}

// Both spin buttons run from 0 to 512. The handlers are live from here on, so code that puts
// stored values into these widgets must hold _showing.
UndoOptions::UndoOptions (SORREL::RCConfiguration* c)
	: _rc (c)
	, _limit_adj (0, 0, 512, 1, 10, 0)
	, _save_adj (0, 0, 512, 1, 10, 0)
	, _limit_button (_ ("Limit undo history to"))
	, _limit_spin (_limit_adj, 0, 0)
	, _save_button (_ ("Save undo history of"))
	, _save_spin (_save_adj, 0, 0)
	, _showing (false)
{
	_limit_button.signal_toggled ().connect (sigc::mem_fun (*this, &UndoOptions::limit_undo_toggled));
	_limit_spin.signal_value_changed ().connect (sigc::mem_fun (*this, &UndoOptions::limit_undo_changed));
	_save_button.signal_toggled ().connect (sigc::mem_fun (*this, &UndoOptions::save_undo_toggled));
	_save_spin.signal_value_changed ().connect (sigc::mem_fun (*this, &UndoOptions::save_undo_changed));
}

// Adds two rows of the same shape, the check button in column 1 and the spin button with its unit
// in column 2.
void
UndoOptions::add_to_page (OptionEditorPage* p)
{
	int const n = rows_of (p->table);
	p->table.resize (n + 2, 3);
	auto row = [p] (int r, Gtk::CheckButton& b, Gtk::SpinButton& s) {
		p->table.attach (b, 1, 2, r, r + 1, Gtk::FILL, Gtk::FILL | Gtk::EXPAND);
		Gtk::HBox* box = Gtk::manage (new Gtk::HBox (false, 4));
		box->pack_start (s, false, false);
		box->pack_start (*Gtk::manage (Guikit::left_aligned_label (_ ("commands"))), true, true);
		p->table.attach (*box, 2, 3, r, r + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND);
	};
	row (n, _limit_button, _limit_spin);
	row (n + 1, _save_button, _save_spin);
}

// Shows a stored value without storing it again. A depth of 0 means no limit: the button is
// unticked and the number greyed out. A depth of 600 shows as 512, the spin button's top, and the
// guard keeps that 512 from replacing the 600.
void
UndoOptions::parameter_changed (std::string const& p)
{
	// The earlier value is put back instead of false, so a call nested in another one does not
	// lift the outer guard.
	bool const was = _showing;
	_showing = true;
	if (p == "history-depth") {
		int32_t const d = _rc->get_history_depth ();
		_limit_button.set_active (d != 0);
		_limit_spin.set_sensitive (d != 0);
		_limit_spin.set_value (d);
	} else if (p == "save-history") {
		bool const x = _rc->get_save_history ();
		_save_button.set_active (x);
		_save_spin.set_sensitive (x);
	} else if (p == "save-history-depth") {
		_save_spin.set_value (_rc->get_save_history_depth ());
	}
	_showing = was;
}

void
UndoOptions::set_state_from_config ()
{
	parameter_changed ("save-history");
	parameter_changed ("history-depth");
	parameter_changed ("save-history-depth");
}

// Ticking starts from 16 commands, and unticking writes 0, which stands for unlimited. The last
// number used is not remembered: going from 40 to unticked and back gives 16.
void
UndoOptions::limit_undo_toggled ()
{
	if (_showing) {
		return;
	}
	bool const x = _limit_button.get_active ();
	_limit_spin.set_sensitive (x);
	int32_t const steps = x ? 16 : 0;
	_limit_spin.set_value (steps);
	// Changing the spin button has already stored the number through limit_undo_changed; this
	// write covers the case where it stood at that number and raised no signal.
	_rc->set_history_depth (steps);
}

// Turning the number down to 0 has the same effect as unticking: the stored 0 comes back through
// parameter_changed, which clears the button and greys the number.
void
UndoOptions::limit_undo_changed ()
{
	if (!_showing) {
		_rc->set_history_depth (_limit_spin.get_value_as_int ());
	}
}

// Does not touch the spin button, which is enabled or greyed when parameter_changed is called for
// save-history.
void
UndoOptions::save_undo_toggled ()
{
	if (!_showing) {
		_rc->set_save_history (_save_button.get_active ());
	}
}

void
UndoOptions::save_undo_changed ()
{
	if (!_showing) {
		_rc->set_save_history_depth (_save_spin.get_value_as_int ());
	}
}

// One preset combo and two sliders of 1 to 60 seconds. The sliders are members rather than
// separate rows on the page, so this class has to pass on their keys and refreshes.
BufferingOptions::BufferingOptions (SORREL::RCConfiguration* c)
	: _rc (c)
	, _label (_ ("Preset:"))
	, _playback (
		  "playback-buffer-seconds", _ ("Playback (seconds of buffering)"),
		  [c] () { return c->get_audio_playback_buffer_seconds (); },
		  [c] (float v) { return c->set_audio_playback_buffer_seconds (v); }, 1, 60, 1, 4, 1.0, false)
	, _capture (
		  "capture-buffer-seconds", _ ("Recording (seconds of buffering)"),
		  [c] () { return c->get_audio_capture_buffer_seconds (); },
		  [c] (float v) { return c->set_audio_capture_buffer_seconds (v); }, 1, 60, 1, 4, 1.0, false)
{
	/* the row number is the preset's value */
	for (char const* t : { N_ ("Small sessions (4-16 tracks)"), N_ ("Medium sessions (16-64 tracks)"),
			       N_ ("Large sessions (64+ tracks)"), N_ ("Custom (set by sliders below)") }) {
		// N_ only marks the texts for translation, and _ looks them up here. Reordering the list
		// would change which preset each row stores.
		_combo.append_text (_ (t));
	}
	_combo.signal_changed ().connect (sigc::mem_fun (*this, &BufferingOptions::preset_changed), true);
	_label.set_name ("OptionsLabel");
	_label.set_alignment (0.0, 0.5);
}

void
BufferingOptions::add_to_page (OptionEditorPage* p)
{
	add_widgets_to_page (p, &_label, &_combo, true);
	_playback.add_to_page (p);
	_capture.add_to_page (p);
}

void
BufferingOptions::set_state_from_config ()
{
	parameter_changed ("buffering-preset");
	_playback.set_state_from_config ();
	_capture.set_state_from_config ();
}

// Only the last preset, 3, leaves the sliders free; with 0 to 2 they are greyed because the preset
// sets the buffering. The ids of the sliders are tested separately, so their numbers are refreshed
// even while greyed.
void
BufferingOptions::parameter_changed (std::string const& p)
{
	if (p == "buffering-preset") {
		int const preset = int (_rc->get_buffering_preset ());
		// A value outside 0 to 3 has no row, so the combo and sliders stay as they were.
		if (preset >= 0 && preset <= 3) {
			bool const custom = preset == 3;
			_playback.set_sensitive (custom);
			_capture.set_sensitive (custom);
			_combo.set_active (preset);
		}
	}
	if (p == _playback.id ()) {
		_playback.set_state_from_config ();
	}
	if (p == _capture.id ()) {
		_capture.set_state_from_config ();
	}
}

// GTK reports row -1 when nothing is selected; that must not be cast to a preset and stored.
void
BufferingOptions::preset_changed ()
{
	int const row = _combo.get_active_row_number ();
	if (row >= 0) {
		_rc->set_buffering_preset (SORREL::BufferingPreset (row));
	}
}

// Builds a page of its own with a fixed grid of four rows, then the gain fader below it. Typed
// paths are stored only when Enter is pressed, as the entries are connected to activate and not to
// changed.
ClickOptions::ClickOptions (SORREL::RCConfiguration* c)
	: _rc (c)
	, _click_browse (_ ("Browse..."))
	, _emphasis_browse (_ ("Browse..."))
{
	table.resize (4, 4);
	Gtk::AttachOptions const fill = Gtk::FILL;
	Gtk::AttachOptions const expand_fill = Gtk::FILL | Gtk::EXPAND;

	_use_emphasis.add (*Gtk::manage (Guikit::left_aligned_label (_ ("Emphasis on first beat"))));
	table.attach (_use_emphasis, 1, 3, 0, 1, fill, expand_fill, 0, 0);
	_use_emphasis.signal_toggled ().connect (sigc::mem_fun (*this, &ClickOptions::use_emphasis_on_click_toggled),
						 true);
	_use_default.add (*Gtk::manage (Guikit::left_aligned_label (_ ("Use built-in default sounds"))));
	table.attach (_use_default, 1, 3, 1, 2, fill, expand_fill, 0, 0);
	_use_default.signal_toggled ().connect (sigc::mem_fun (*this, &ClickOptions::use_default_click_toggled), true);

	table.attach (*Gtk::manage (Guikit::left_aligned_label (_ ("Audio file:"))), 1, 2, 2, 3, fill, expand_fill, 0,
		      0);
	table.attach (_click_path, 2, 3, 2, 3, fill, expand_fill, 0, 0);
	table.attach (_click_browse, 3, 4, 2, 3, fill, expand_fill, 0, 0);
	_click_browse.signal_clicked ().connect (sigc::mem_fun (*this, &ClickOptions::click_browse_clicked), true);

	table.attach (*Gtk::manage (Guikit::left_aligned_label (_ ("Emphasis audio file:"))), 1, 2, 3, 4, fill,
		      expand_fill, 0, 0);
	table.attach (_emphasis_path, 2, 3, 3, 4, fill, expand_fill, 0, 0);
	table.attach (_emphasis_browse, 3, 4, 3, 4, fill, expand_fill, 0, 0);
	_emphasis_browse.signal_clicked ().connect (sigc::mem_fun (*this, &ClickOptions::click_emphasis_browse_clicked),
						    true);

	// Held by a plain pointer and owned by this object, so the destructor deletes it. It is filled
	// here because set_state_from_config does not cover the gain.
	_gain = new FaderOption (
		"click-gain", _ ("Gain level"), [c] () { return c->get_click_gain (); },
		[c] (float v) { return c->set_click_gain (v); });
	_gain->add_to_page (this);
	_gain->set_state_from_config ();

	_click_path.signal_activate ().connect (sigc::mem_fun (*this, &ClickOptions::click_changed), true);
	_emphasis_path.signal_activate ().connect (sigc::mem_fun (*this, &ClickOptions::click_emphasis_changed), true);

	/* decided once: the built-in sounds when neither path is set */
	bool const builtin = _rc->get_click_sound ().empty () && _rc->get_click_emphasis_sound ().empty ();
	// Ticking the default box runs use_default_click_toggled, which greys the path entries and
	// stores two empty paths, here no change as both are empty already. In the other branch the
	// box was never ticked, so no signal is raised and the stored paths survive.
	if (builtin) {
		_use_default.set_active (true);
		_use_emphasis.set_active (_rc->get_use_click_emphasis ());
	} else {
		_use_default.set_active (false);
		_use_emphasis.set_active (false);
	}
}

ClickOptions::~ClickOptions ()
{
	delete _gain;
}

void
ClickOptions::set_state_from_config ()
{
	parameter_changed ("click-sound");
	parameter_changed ("click-emphasis-sound");
	parameter_changed ("use-click-emphasis");
}

// Setting an entry's text does not raise activate, so showing a path never writes it back.
void
ClickOptions::parameter_changed (std::string const& p)
{
	if (p == "click-sound") {
		_click_path.set_text (_rc->get_click_sound ());
	} else if (p == "click-emphasis-sound") {
		_emphasis_path.set_text (_rc->get_click_emphasis_sound ());
	} else if (p == "use-click-emphasis") {
		_use_emphasis.set_active (_rc->get_use_click_emphasis ());
	} else if (p == "click-gain") {
		_gain->set_state_from_config ();
	}
}

void
ClickOptions::use_emphasis_on_click_toggled ()
{
	_rc->set_use_click_emphasis (_use_emphasis.get_active ());
}

// Ticking erases both stored paths, since empty paths are what selects the built-in sounds.
// Unticking stores nothing and brings no path back; it only makes the entries and browse buttons
// usable again.
void
ClickOptions::use_default_click_toggled ()
{
	bool const builtin = _use_default.get_active ();
	if (builtin) {
		_rc->set_click_sound (std::string ());
		_rc->set_click_emphasis_sound (std::string ());
	}
	for (Gtk::Widget* w :
	     std::initializer_list<Gtk::Widget*> { &_click_path, &_click_browse, &_emphasis_path, &_emphasis_browse }) {
		w->set_sensitive (!builtin);
	}
}

// Runs the sound file dialog and reports whether the user confirmed. The path is written only in
// that case, so callers must test the result before using it.
bool
ClickOptions::choose (std::string const& title, std::string& path)
{
	SoundFileChooser sfdb (title, nullptr);
	sfdb.show_all ();
	sfdb.present ();
	if (sfdb.run () != Gtk::RESPONSE_OK) {
		return false;
	}
	path = sfdb.get_filename ();
	return true;
}

void
ClickOptions::click_browse_clicked ()
{
	std::string path;
	if (choose (_ ("Choose Click"), path)) {
		_click_path.set_text (path);
		_rc->set_click_sound (path);
	}
}

void
ClickOptions::click_emphasis_browse_clicked ()
{
	std::string path;
	if (choose (_ ("Choose Click Emphasis"), path)) {
		_emphasis_path.set_text (path);
		_rc->set_click_emphasis_sound (path);
	}
}

void
ClickOptions::click_changed ()
{
	std::string const t = _click_path.get_text ();
	_click_path.set_text (t);
	_rc->set_click_sound (t);
}

void
ClickOptions::click_emphasis_changed ()
{
	std::string const t = _emphasis_path.get_text ();
	_emphasis_path.set_text (t);
	_rc->set_click_emphasis_sound (t);
}

// Pairs the names in the combos with GDK masks and is searched in both directions: by name in
// modifier_chosen, by mask in set_state_from_config. The entry with a null name ends the loops and
// must stay last. The names must differ from one another after translation, as the first match is
// taken.
KeyboardOptions::Modifier const KeyboardOptions::modifiers[] = {
	{ N_ ("Unmodified"), 0 },
	{ N_ ("Key|Shift"), GDK_SHIFT_MASK },
	{ N_ ("Command"), GDK_MOD2_MASK },
	{ N_ ("Control"), GDK_CONTROL_MASK },
	{ N_ ("Option"), GDK_MOD1_MASK },
	{ N_ ("Command-Shift"), GDK_MOD2_MASK | GDK_SHIFT_MASK },
	{ N_ ("Command-Option"), GDK_MOD2_MASK | GDK_MOD1_MASK },
	{ N_ ("Command-Control"), GDK_MOD2_MASK | GDK_CONTROL_MASK },
	{ N_ ("Command-Option-Control"), GDK_MOD2_MASK | GDK_MOD1_MASK | GDK_CONTROL_MASK },
	{ N_ ("Option-Control"), GDK_MOD1_MASK | GDK_CONTROL_MASK },
	{ N_ ("Option-Shift"), GDK_MOD1_MASK | GDK_SHIFT_MASK },
	{ N_ ("Control-Shift"), GDK_CONTROL_MASK | GDK_SHIFT_MASK },
	{ N_ ("Shift-Command-Option"), GDK_SHIFT_MASK | GDK_MOD2_MASK | GDK_MOD5_MASK },
	{ nullptr, 0 },
};

namespace {

// The combos are filled, set and read back by these texts, so all three go through this function.
// By the usual sgettext convention the part before the bar in "Key|Shift" is a hint for
// translators and is not shown.
std::string
shown_name (char const* name)
{
	return Kiln::sgettext (GETTEXT_PACKAGE, name);
}

/* where each role is read and written */
struct RoleAccess {
	// Points at the live variable, so reading it gives the current mask even after a change made
	// elsewhere; writing goes through the setter.
	uint32_t* mask;
	void (*set) (uint32_t);
};

// The general setter takes the variable to change as its second argument. Fixing it here gives the
// copy modifier the one-argument form the table needs.
void
set_copy_modifier (uint32_t m)
{
	Guikit::Keyboard::set_modifier (m, Guikit::Keyboard::CopyModifier);
}

// Indexed by Role, so the entries must keep the order of that enum. Two swapped lines would make
// one row show and change the other's modifier.
RoleAccess const role_access[KeyboardOptions::NRoles] = {
	{ &Guikit::Keyboard::edit_mod, &Guikit::Keyboard::set_edit_modifier },
	{ &Guikit::Keyboard::delete_mod, &Guikit::Keyboard::set_delete_modifier },
	{ &Guikit::Keyboard::insert_note_mod, &Guikit::Keyboard::set_insert_note_modifier },
	{ &Guikit::Keyboard::CopyModifier, &set_copy_modifier },
	{ &SorrelKeyboard::constraint_mod, &SorrelKeyboard::set_constraint_modifier },
	{ &SorrelKeyboard::push_points_mod, &SorrelKeyboard::set_push_points_modifier },
	{ &SorrelKeyboard::trim_contents_mod, &SorrelKeyboard::set_trim_contents_modifier },
	{ &SorrelKeyboard::trim_anchored_mod, &SorrelKeyboard::set_trim_anchored_modifier },
	{ &SorrelKeyboard::note_size_relative_mod, &SorrelKeyboard::set_note_size_relative_modifier },
	{ &Guikit::Keyboard::snap_mod, &Guikit::Keyboard::set_snap_modifier },
	{ &Guikit::Keyboard::snap_delta_mod, &Guikit::Keyboard::set_snap_delta_modifier },
	{ &SorrelKeyboard::trim_overlap_mod, &SorrelKeyboard::set_trim_overlap_modifier },
	{ &SorrelKeyboard::fine_adjust_mod, &SorrelKeyboard::set_fine_adjust_modifier },
};

struct ButtonAccess {
	uint32_t* button;
	void (*set) (uint32_t);
};

// Indexed by Button in the same way: edit, delete, insert note, the same order in which these
// roles open the role table.
ButtonAccess const button_access[KeyboardOptions::NButtons] = {
	{ &Guikit::Keyboard::edit_but, &Guikit::Keyboard::set_edit_button },
	{ &Guikit::Keyboard::delete_but, &Guikit::Keyboard::set_delete_button },
	{ &Guikit::Keyboard::insert_note_but, &Guikit::Keyboard::set_insert_note_button },
};

} // namespace

// Builds the page from tables: one row per role with its modifier combo, headings in between, and
// a mouse button number for the click roles. The combos and numbers are connected first and get
// their stored values at the very end.
KeyboardOptions::KeyboardOptions ()
{
	using Guikit::Keyboard;
	/* the delete button may be any of twelve */
	for (int b = 0; b < NButtons; ++b) {
		// The 3 is only a starting value. The range is 1 to 12 for the delete button and 1 to 5
		// for the other two.
		_adjustments[b] = Gtk::manage (new Gtk::Adjustment (3, 1, b == DeleteButton ? 12 : 5, 1, 10, 0));
	}
	std::string const restart =
		_ ("\nChanges to this setting will only persist after your project has been saved.");
	std::vector<std::string> names;
	for (Modifier const* m = modifiers; m->name; ++m) {
		names.push_back (shown_name (m->name));
	}
	auto joined = [] (std::string const& a, std::string const& b) { return string_compose (_ ("%1-%2"), a, b); };
	std::string const click = _ ("<b>Recommended Setting: %1</b>%2");
	// One entry per role, again in the order of the enum. A null format means the role has no
	// mouse button, and the tip then uses the shorter text in click.
	struct Row {
		char const* label;
		char const* format;
		std::string recommended;
	} const rows[NRoles] = {
		{ N_ ("Edit using:"), N_ ("<b>Recommended Setting: %1 + button 3 (right mouse button)</b>%2"),
		  Keyboard::primary_modifier_name () },
		{ N_ ("Delete using:"), N_ ("<b>Recommended Setting: %1 + button 3 (right mouse button)</b>%2"),
		  Keyboard::tertiary_modifier_name () },
		{ N_ ("Insert note using:"), N_ ("<b>Recommended Setting: %1 + button 1 (left mouse button)</b>%2"),
		  Keyboard::primary_modifier_name () },
		{ N_ ("Copy items using:"), nullptr, Keyboard::secondary_modifier_name () },
		{ N_ ("Constrain drag using:"), nullptr, Keyboard::tertiary_modifier_name () },
		{ N_ ("Push points using:"), nullptr,
		  joined (Keyboard::primary_modifier_name (), Keyboard::level4_modifier_name ()) },
		{ N_ ("Trim contents using:"), nullptr, Keyboard::primary_modifier_name () },
		{ N_ ("Anchored trim using:"), nullptr,
		  joined (Keyboard::primary_modifier_name (), Keyboard::tertiary_modifier_name ()) },
		{ N_ ("Resize notes relatively using:"), nullptr, Keyboard::tertiary_modifier_name () },
		{ N_ ("Ignore snap using:"), nullptr, Keyboard::secondary_modifier_name () },
		{ N_ ("Snap relatively using:"), nullptr,
		  joined (Keyboard::tertiary_modifier_name (), Keyboard::primary_modifier_name ()) },
		{ N_ ("Resize overlapped regions using:"), nullptr, Keyboard::tertiary_modifier_name () },
		{ N_ ("Fine adjust using:"), nullptr,
		  joined (Keyboard::primary_modifier_name (), Keyboard::secondary_modifier_name ()) },
	};
	/* a heading before the role of that number */
	std::map<int, char const*> const headings = {
		{ EditRole, N_ ("When Clicking:") },
		{ CopyRole, N_ ("When Beginning a Drag:") },
		{ TrimContentsRole, N_ ("When Beginning a Trim:") },
		{ SnapRole, N_ ("While Dragging:") },
		{ TrimOverlapRole, N_ ("While Trimming:") },
		{ FineAdjustRole, N_ ("While Dragging Control Points:") },
	};
	Gtk::AttachOptions const fill = Gtk::FILL;
	Gtk::AttachOptions const expand_fill = Gtk::FILL | Gtk::EXPAND;

	Gtk::Label* l = Gtk::manage (Guikit::left_aligned_label (_ ("Select Keyboard layout:")));
	l->set_name ("OptionsLabel");
	table.attach (*l, 1, 2, 0, 1, fill, fill);
	table.attach (_layout, 2, 3, 0, 1, expand_fill, fill);
	for (auto const& b : Keyboard::binding_files) {
		_layout.append_text (b.first);
	}
	// Selected before the handler is connected; otherwise opening the preferences would load and
	// save the current key bindings again.
	_layout.set_active_text (Keyboard::_current_binding_name);
	_layout.signal_changed ().connect (sigc::mem_fun (*this, &KeyboardOptions::bindings_changed));

	// Row 0 holds the layout combo. Headings take rows too, so row runs ahead of r: a heading
	// before the first role sits in row 1 and that role's combo in row 2.
	int row = 1;
	for (int r = 0; r < NRoles; ++r) {
		auto h = headings.find (r);
		if (h != headings.end ()) {
			Gtk::Label* t = Gtk::manage (Guikit::left_aligned_label (
				string_compose ("<b>%1</b>", Glib::Markup::escape_text (_ (h->second)))));
			t->set_use_markup (true);
			t->set_name ("OptionEditorHeading");
			table.attach (*t, 0, 2, row, row + 1, expand_fill, fill);
			++row;
		}
		Gtk::ComboBoxText& cb = _modifiers[r];
		for (std::string const& n : names) {
			cb.append_text (n);
		}
		cb.signal_changed ().connect (
			sigc::bind (sigc::mem_fun (*this, &KeyboardOptions::modifier_chosen), Role (r)));
		cb.set_tooltip_markup (
			string_compose (rows[r].format ? _ (rows[r].format) : click, rows[r].recommended, restart));
		Gtk::Label* label = Gtk::manage (Guikit::left_aligned_label (_ (rows[r].label)));
		label->set_name ("OptionsLabel");
		table.attach (*label, 1, 2, row, row + 1, fill, fill);
		table.attach (cb, 2, 3, row, row + 1, expand_fill, fill);
		// The roles below NButtons are the click roles and share their numbers with Button, so r
		// indexes both enums here.
		if (r < NButtons) {
			Gtk::Label* plus = Gtk::manage (new Gtk::Label (_ ("+ button")));
			plus->set_name ("OptionsLabel");
			table.attach (*plus, 4, 5, row, row + 1, fill, fill);
			_spins[r] = Gtk::manage (new Gtk::SpinButton (*_adjustments[r], 0, 0));
			_spins[r]->set_name ("OptionsEntry");
			table.attach (*_spins[r], 5, 6, row, row + 1, Gtk::SHRINK, fill);
			_adjustments[r]->signal_value_changed ().connect (
				sigc::bind (sigc::mem_fun (*this, &KeyboardOptions::button_changed), Button (r)));
		}
		++row;
	}

	_reset_heading = new OptionEditorHeading (_ ("Reset"));
	_reset_heading->add_to_page (this);
	_reset = new RcActionButton (_ ("Reset to recommended defaults"),
				     sigc::mem_fun (*this, &KeyboardOptions::reset_to_defaults));
	_reset->add_to_page (this);

	// Has to come after the loop: setting an adjustment calls button_changed, which reads from the
	// spin button made there.
	set_state_from_config ();
}

// These two are not managed by GTK. They are deleted while the base class and the table holding
// their widgets still exist.
KeyboardOptions::~KeyboardOptions ()
{
	delete _reset;
	delete _reset_heading;
}

// Places this whole page as a single row inside another page, so its own table keeps its six
// columns without affecting the other's grid.
void
KeyboardOptions::add_to_page (OptionEditorPage* p)
{
	int const n = rows_of (p->table);
	p->table.resize (n + 1, 3);
	p->table.attach (box, 1, 3, n, n + 1, Gtk::FILL | Gtk::EXPAND, Gtk::SHRINK, 0, 0);
}

// Copies the live modifiers and buttons to the widgets. The change signals this raises store the
// same values again. A mask that matches no entry of the table leaves that combo as it was.
void
KeyboardOptions::set_state_from_config ()
{
	for (int b : { DeleteButton, InsertNoteButton, EditButton }) {
		_adjustments[b]->set_value (*button_access[b].button);
	}
	for (Modifier const* m = modifiers; m->name; ++m) {
		for (int r = 0; r < NRoles; ++r) {
			if (*role_access[r].mask == m->mask) {
				_modifiers[r].set_active_text (shown_name (m->name));
			}
		}
	}
}

// Finds the mask by the shown text. With no active text nothing matches, and the stored modifier
// stays.
void
KeyboardOptions::modifier_chosen (Role r)
{
	std::string const text = _modifiers[r].get_active_text ();
	for (Modifier const* m = modifiers; m->name; ++m) {
		if (shown_name (m->name) == text) {
			role_access[r].set (m->mask);
			return;
		}
	}
}

void
KeyboardOptions::button_changed (Button b)
{
	button_access[b].set (uint32_t (_spins[b]->get_value_as_int ()));
}

// The chosen layout is saved only if its file loaded, which load_keybindings reports with 0. An
// unknown name or a failed load saves nothing.
void
KeyboardOptions::bindings_changed ()
{
	std::string const name = _layout.get_active_text ();
	auto i = Guikit::Keyboard::binding_files.find (name);
	if (i != Guikit::Keyboard::binding_files.end () && Guikit::Keyboard::load_keybindings (i->second) == 0) {
		Guikit::Keyboard::save_keybindings ();
	}
}

// Writes the defaults straight to the keyboard statics and then refreshes the widgets from them.
// Masks are combined with a bitwise or, so push points needs both the primary and the level 4
// modifier held. A new role needs its default added here, or the reset will leave it unchanged.
void
KeyboardOptions::reset_to_defaults ()
{
	using Guikit::Keyboard;
	uint32_t const primary = Keyboard::PrimaryModifier;
	uint32_t const secondary = Keyboard::SecondaryModifier;
	uint32_t const tertiary = Keyboard::TertiaryModifier;
	uint32_t const level4 = Keyboard::Level4Modifier;
	Keyboard::set_edit_modifier (primary);
	Keyboard::set_edit_button (3);
	Keyboard::set_delete_modifier (tertiary);
	Keyboard::set_delete_button (3);
	Keyboard::set_insert_note_modifier (primary);
	Keyboard::set_insert_note_button (1);
	Keyboard::set_modifier (secondary, Keyboard::CopyModifier);
	SorrelKeyboard::set_constraint_modifier (tertiary);
	SorrelKeyboard::set_push_points_modifier (primary | level4);
	SorrelKeyboard::set_trim_contents_modifier (primary);
	SorrelKeyboard::set_trim_anchored_modifier (primary | tertiary);
	SorrelKeyboard::set_note_size_relative_modifier (tertiary);
	Keyboard::set_snap_modifier (secondary);
	Keyboard::set_snap_delta_modifier (tertiary | primary);
	SorrelKeyboard::set_trim_overlap_modifier (tertiary);
	/* the secondary alone, whatever the row's tip says */
	SorrelKeyboard::set_fine_adjust_modifier (secondary);
	// Without this the combos and numbers would go on showing the values from before the reset.
	set_state_from_config ();
}

// Creates the two port lists but leaves them empty; they are filled when the page is mapped.
// Engine signals are held only between map and unmap, so a hidden page does no work when ports
// change.
MidiPortOptions::MidiPortOptions ()
{
	setup_midi_port_view (_outputs, false);
	setup_midi_port_view (_inputs, true);

	for (auto const& part : { std::make_pair (std::string (_ ("MIDI Inputs")), &_inputs),
				  std::make_pair (std::string (_ ("MIDI Outputs")), &_outputs) }) {
		/* the heading's label belongs to the table */
		OptionEditorHeading (part.first).add_to_page (this);
		int const n = rows_of (table);
		Gtk::ScrolledWindow* sw = Gtk::manage (new Gtk::ScrolledWindow);
		// No horizontal scrolling, and a height of 180 pixels for each list, beyond which it
		// scrolls vertically.
		sw->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
		sw->set_size_request (-1, 180);
		sw->add (*part.second);
		table.resize (n + 1, 3);
		table.attach (*sw, 0, 3, n, n + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND, 0, 0);
	}
	_inputs.show ();
	_outputs.show ();
	table.signal_map ().connect (sigc::mem_fun (*this, &MidiPortOptions::on_map), true);
	table.signal_unmap ().connect (sigc::mem_fun (*this, &MidiPortOptions::on_unmap), true);
}

// Sets up one tree, used for inputs and outputs alike. The tree is bound into the handlers, so the
// same methods serve both lists and know which model a path refers to.
void
MidiPortOptions::setup_midi_port_view (Gtk::TreeView& view, bool for_input)
{
	// append_column_editable returns the number of columns after adding, so the index of the new
	// one is that minus 1: the first column gives 1 and index 0.
	int const name_col = view.append_column_editable (_ ("Name (click twice to edit)"), _columns.pretty_name) - 1;
	Gtk::TreeViewColumn* nc = view.get_column (name_col);
	nc->set_resizable (true);
	nc->set_expand (true);

	struct Toggle {
		Gtk::TreeModelColumn<bool> const* column;
		std::string header;
		std::string tip;
		bool centred;
		void (MidiPortOptions::*handler) (std::string const&, Gtk::TreeView*);
	};
	std::vector<Toggle> toggles = {
		{ &_columns.music_data, _ ("Music Data"),
		  string_compose (_ ("If ticked, %1 will consider this port to be a source of music performance data."),
				  PROGRAM_NAME),
		  true, &MidiPortOptions::midi_music_column_toggled },
		{ &_columns.control_data, _ ("Control Data"),
		  string_compose (_ ("If ticked, %1 will consider this port to be a source of control data."),
				  PROGRAM_NAME),
		  true, &MidiPortOptions::midi_control_column_toggled },
	};
	// Only inputs can follow the selection, so the output list has one column fewer.
	if (for_input) {
		toggles.push_back (
			{ &_columns.selection, _ ("Follow Selection"),
			  string_compose (_ ("If ticked, and \"MIDI input follows selection\" is enabled,\n%1 will "
					     "automatically connect the first selected MIDI track to this port.\n"),
					  PROGRAM_NAME),
			  false, &MidiPortOptions::midi_selection_column_toggled });
	}
	for (Toggle const& t : toggles) {
		Gtk::CellRendererToggle* r = Gtk::manage (new Gtk::CellRendererToggle);
		Gtk::TreeViewColumn* c =
			Gtk::manage (new Gtk::TreeViewColumn (t.centred ? std::string () : t.header, *r));
		c->add_attribute (r->property_active (), *t.column);
		Gtk::Label* l = Gtk::manage (new Gtk::Label (t.header));
		l->set_tooltip_text (t.tip);
		l->show ();
		// The header is a label of its own because a tooltip can be put on it. GTK does not show
		// such a widget by itself, hence the show above.
		c->set_widget (*l);
		if (t.centred) {
			c->set_alignment (0.5);
		}
		view.append_column (*c);
		r->set_activatable (true);
		// A toggle renderer only reports the click and does not change the model; toggle_flag
		// passes it to the engine.
		r->signal_toggled ().connect (sigc::bind (sigc::mem_fun (*this, t.handler), &view));
	}
	Gtk::CellRendererText* nr = dynamic_cast<Gtk::CellRendererText*> (nc->get_first_cell_renderer ());
	if (nr) {
		nr->property_editable () = true;
		nr->signal_edited ().connect (
			sigc::bind (sigc::mem_fun (*this, &MidiPortOptions::pretty_name_edit), &view));
	}
	view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	// The number counts the model's columns in the order in which _columns adds them, so a column
	// inserted earlier in that record shifts it.
	view.set_tooltip_column (5);
}

// Builds a new model with the ports of one direction. With no engine or no known port the list is
// hidden and false returned. If ports exist but none in this direction, the list is shown empty.
bool
MidiPortOptions::refill_midi_ports (bool for_input, Gtk::TreeView& view)
{
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	std::vector<std::string> ports;
	if (e) {
		e->get_known_midi_ports (ports);
	}
	// This also covers a missing engine, as the vector is then still empty. Past this point e is
	// known to be valid.
	if (ports.empty ()) {
		view.hide ();
		return false;
	}
	/* hidden while the engine knew none: ports that come later show */
	view.show ();
	// A new store is filled before the tree sees it. The selection and any iterators into the old
	// model are lost with each refill.
	Glib::RefPtr<Gtk::ListStore> store = Gtk::ListStore::create (_columns);
	for (std::string const& p : ports) {
		SORREL::MidiPortInformation const info = e->midi_port_information (p);
		// Skips names the engine no longer has information on, and ports of the other direction.
		if (!info.exists || info.input != for_input) {
			continue;
		}
		Gtk::TreeModel::Row row = *store->append ();
		row[_columns.pretty_name] = info.pretty_name;
		row[_columns.music_data] = (info.properties & SORREL::MidiPortMusic) != 0;
		row[_columns.control_data] = (info.properties & SORREL::MidiPortControl) != 0;
		row[_columns.selection] = (info.properties & SORREL::MidiPortSelection) != 0;
		row[_columns.name] = p;
		row[_columns.short_name] = e->short_port_name_from_port_name (p);
	}
	view.set_model (store);
	return true;
}

void
MidiPortOptions::refill ()
{
	refill_midi_ports (true, _inputs);
	refill_midi_ports (false, _outputs);
}

// Fills the lists each time the page appears, since changes made while it was hidden were not
// followed. While it is visible, three engine signals lead to the same refill in the GUI thread.
// Without an engine nothing is connected, and the next mapping tries again.
void
MidiPortOptions::on_map ()
{
	refill ();
	if (SORREL::AudioEngine* e = SORREL::AudioEngine::instance ()) {
		for (Kiln::Signal0<void>* s :
		     { &e->PortRegisteredOrUnregistered, &e->MidiPortInfoChanged, &e->MidiSelectionPortsChanged }) {
			s->connect (
				_engine_connections, invalidator (*this), [this] () { refill (); },
				Guikit::UI::instance ());
		}
	}
}

// Needed for on_map as well: without it each showing of the page would add another set of
// connections, and one change would refill the lists several times.
void
MidiPortOptions::on_unmap ()
{
	_engine_connections.drop_connections ();
}

// The engine is addressed by the port's full name from the hidden column, not by the text the user
// sees. The model is null until the first refill, and the path may no longer exist, so both are
// checked.
void
MidiPortOptions::pretty_name_edit (std::string const& path, std::string const& text, Gtk::TreeView* view)
{
	Glib::RefPtr<Gtk::TreeModel> m = view->get_model ();
	Gtk::TreeModel::iterator i = m ? m->get_iter (path) : Gtk::TreeModel::iterator ();
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	if (i && e) {
		e->set_port_pretty_name ((*i)[_columns.name], text);
	}
}

// Flips one property of a port. The cell holds the state before the click: if the music cell is
// ticked, the music flag is removed, otherwise it is added. The column and the flag must belong
// together, which the three callers below see to.
void
MidiPortOptions::toggle_flag (std::string const& path, Gtk::TreeView* view, Gtk::TreeModelColumn<bool> const& col,
			      int flag)
{
	Glib::RefPtr<Gtk::TreeModel> m = view->get_model ();
	Gtk::TreeModel::iterator i = m ? m->get_iter (path) : Gtk::TreeModel::iterator ();
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	if (!i || !e) {
		return;
	}
	/* the cell shows the change once the engine tells it */
	std::string const name = (*i)[_columns.name];
	if ((*i)[col]) {
		e->remove_midi_port_flags (name, SORREL::MidiPortFlags (flag));
	} else {
		e->add_midi_port_flags (name, SORREL::MidiPortFlags (flag));
	}
}

void
MidiPortOptions::midi_music_column_toggled (std::string const& path, Gtk::TreeView* view)
{
	toggle_flag (path, view, _columns.music_data, SORREL::MidiPortMusic);
}

void
MidiPortOptions::midi_control_column_toggled (std::string const& path, Gtk::TreeView* view)
{
	toggle_flag (path, view, _columns.control_data, SORREL::MidiPortControl);
}

void
MidiPortOptions::midi_selection_column_toggled (std::string const& path, Gtk::TreeView* view)
{
	toggle_flag (path, view, _columns.selection, SORREL::MidiPortSelection);
}
