/*
 * Shows one table row per transport master and lets the user choose, edit, add and remove them.
 * The widget rebuilds all rows whenever the manager reports a master added or removed. Settings
 * travel both ways: toggle handlers write to the master, and its PropertyChanged comes back
 * through prop_change to set the widgets. Positions are polled instead: while the widget is
 * mapped, a clock signal calls update, which asks each master. Removal goes through an idle
 * callback, because it ends in a rebuild that deletes the very row whose button was clicked.
 */
#include "transport/transport_masters_window.h"

#include <cmath>
#include <cstdio>

#include <glibmm/main.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stock.h>

#include "guikit/gtk_ui.h"
#include "horolog/timecode.h"
#include "kiln/compose.h"
#include "kiln/enumwriter.h"
#include "sorrel/audioengine.h"
#include "sorrel/port.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"

#include "config/application_hooks.h"
#include "config/floating_text_entry.h"
#include "config/i18n.h"
#include "config/program_name.h"

using namespace SORREL;

namespace {

/* formats of the Format column */
std::string
format_name (Timecode::TimecodeFormat f)
{
	switch (f) {
	case Timecode::timecode_23976:
		return _ ("23.98");
	case Timecode::timecode_24:
		return _ ("24");
	case Timecode::timecode_24976:
		return _ ("24.98");
	case Timecode::timecode_25:
		return _ ("25");
	case Timecode::timecode_2997:
	case Timecode::timecode_2997000:
		return _ ("29.97");
	case Timecode::timecode_2997drop:
	case Timecode::timecode_2997000drop:
		return _ ("29.97 drop");
	case Timecode::timecode_30:
		return _ ("30");
	case Timecode::timecode_30drop:
		return _ ("30 drop");
	case Timecode::timecode_5994:
		return _ ("59.94");
	case Timecode::timecode_60:
		return _ ("60");
	}
	return std::string ();
}

/* Current and Last read as 25 frames per second timecode, whatever the source */
std::string
as_timecode (samplepos_t pos, float sample_rate)
{
	Timecode::Time t;
	// At 48000 Hz, position 57600 is 1.2 s, that is 1 second and 5 frames.
	Timecode::sample_to_timecode (pos, t, 25.0, false, sample_rate);
	return Timecode::timecode_format_time (t);
}

} // anonymous namespace

/* the window */

TransportMastersWindow::TransportMastersWindow ()
	: SorrelWindow (_ ("Transport Masters"))
{
	add (w);
	w.show ();
}

void
TransportMastersWindow::set_session (Session* s)
{
	SorrelWindow::set_session (s);
	// w keeps a session pointer of its own; while that is null, its rows are not updated and a
	// chosen master is not requested.
	w.SessionHandlePtr::set_session (s);
}

void
TransportMastersWindow::on_realize ()
{
	// The base call comes first because the Gdk window exists only once the widget is realized.
	// The hints leave out the minimize and maximize buttons.
	SorrelWindow::on_realize ();
	get_window ()->set_decorations (Gdk::DECOR_BORDER | Gdk::DECOR_RESIZEH | Gdk::DECOR_TITLE | Gdk::DECOR_MENU);
}

/* the widget */

TransportMastersWidget::TransportMastersWidget ()
	: Gtk::VBox (false, 0)
	, table (4, 13)
	, add_button (_ ("Add a new Transport Master"))
{
	// The order is the column order used in rebuild: titles 0 to 10 stand over its cells array, 11
	// and 12 over the timecode-only buttons and 13 over the remove button. N_ only marks the
	// strings for translation; _ looks them up in the loop below.
	char const* titles[14] = { N_ ("Use"),
				   N_ ("Name"),
				   N_ ("Type"),
				   N_ ("Format/\nBPM"),
				   N_ ("Current"),
				   N_ ("Last"),
				   N_ ("Timestamp"),
				   N_ ("Delta"),
				   N_ ("Collect"),
				   N_ ("Data Source"),
				   N_ ("Active\nCommands"),
				   N_ ("Clock\nSynced"),
				   N_ ("29.97/\n30"),
				   N_ ("Remove") };
	for (int i = 0; i < 14; ++i) {
		column_labels[i].set_markup (string_compose ("<span weight=\"bold\">%1</span>", _ (titles[i])));
	}
	column_labels[11].set_tooltip_markup (
		string_compose (_ ("<b>When enabled</b> the external timecode source is assumed to be sample-clock "
				   "synced to the audio interface\nbeing used by %1."),
				PROGRAM_NAME));
	column_labels[12].set_tooltip_markup (
		_ ("<b>When enabled</b> the external timecode source is assumed to use 29.97 fps instead of "
		   "30000/1001.\nSMPTE 12M-1999 specifies 29.97df as 30000/1001. The spec further mentions that "
		   "drop-sample timecode has an accumulated error of -86ms over a 24-hour period.\nDrop-sample "
		   "timecode would compensate exactly for a NTSC color frame rate of 30 * 0.9990 (ie 29.970000). "
		   "That is not the actual rate. However, some vendors use that rate - despite it being against the "
		   "specs - because the variant of using exactly 29.97 fps has zero timecode drift.\n"));
	table.set_row_spacings (6);
	table.set_col_spacings (6);
	pack_start (table, true, true, 12);
	pack_start (add_button, false, false, 0);
	table.show ();
	add_button.show ();
	add_button.signal_clicked ().connect (sigc::mem_fun (*this, &TransportMastersWidget::add_master));

	// Delivered through gui, the slots below run in the GUI thread, so they touch rows from that
	// one thread only.
	Guikit::UI* gui = Guikit::UI::instance ();
	TransportMasterManager& tmm = TransportMasterManager::instance ();
	tmm.CurrentChanged.connect (
		current_connection, invalidator (*this),
		[this] (boost::shared_ptr<TransportMaster> o, boost::shared_ptr<TransportMaster> n) {
			current_changed (o, n);
		},
		gui);
	tmm.Added.connect (
		added_connection, invalidator (*this), [this] (boost::shared_ptr<TransportMaster>) { rebuild (); },
		gui);
	tmm.Removed.connect (
		removed_connection, invalidator (*this), [this] (boost::shared_ptr<TransportMaster>) { rebuild (); },
		gui);
	if (AudioEngine* e = AudioEngine::instance ()) {
		e->Running.connect (
			engine_connection, invalidator (*this), [this] () { update_usability (); }, gui);
	}
	rebuild ();
}

TransportMastersWidget::~TransportMastersWidget ()
{
	for (Row* r : rows) {
		delete r;
	}
}

// Empties the table before deleting the rows. The header labels are members, so remove only
// detaches them and rebuild attaches them again; without the detaching they would still have a
// parent at the next attach.
void
TransportMastersWidget::clear ()
{
	for (Gtk::Widget* c : table.get_children ()) {
		table.remove (*c);
	}
	for (Row* r : rows) {
		delete r;
	}
	rows.clear ();
}

void
TransportMastersWidget::rebuild ()
{
	clear ();
	TransportMasterManager& tmm = TransportMasterManager::instance ();
	TransportMasterManager::Masters const ms = tmm.masters ();
	boost::shared_ptr<TransportMaster> const cur = tmm.current ();
	// One row more than there are masters, for the titles; with no masters only the titles remain.
	table.resize (ms.size () + 1, 14);
	Gtk::AttachOptions const fill = Gtk::FILL | Gtk::EXPAND;
	for (int i = 0; i < 14; ++i) {
		table.attach (column_labels[i], i, i + 1, 0, 1, fill, fill, 0, 0);
		column_labels[i].show ();
	}
	// All use buttons share this group, so that activating one deactivates the previous one.
	Gtk::RadioButton::Group group;
	uint32_t r = 1;
	for (boost::shared_ptr<TransportMaster> const& m : ms) {
		Row* row = new Row (*this);
		rows.push_back (row);
		row->master = m;
		row->name_field.set_text (m->name ());
		row->type_field.set_text (Kiln::EnumWriter::instance ().write (m->type ()));
		row->use_button.set_group (group);
		// Set before this row's toggled handler is connected below, so that showing the current
		// master does not request it again from the session. An earlier row that goes off here
		// does have its handler, but that ignores buttons going off.
		if (m == cur) {
			row->use_button.set_active (true);
		}
		row->name_box.add (row->name_field);
		Gtk::Widget* cells[11] = { &row->use_button,      &row->name_box,      &row->type_field,
					   &row->format_field,    &row->current_field, &row->last_field,
					   &row->timestamp_field, &row->delta_field,   &row->collect_button,
					   &row->port_combo,      &row->request_button };
		for (int c = 0; c < 11; ++c) {
			table.attach (*cells[c], c, c + 1, r, r + 1, fill, fill, 0, 0);
		}
		// Only timecode masters have the two clock options, so for other kinds columns 11 and 12
		// stay empty.
		const bool tc = (bool) boost::dynamic_pointer_cast<TimecodeTransportMaster> (m);
		if (tc) {
			table.attach (row->sync_button, 11, 12, r, r + 1, fill, fill, 0, 0);
			table.attach (row->fr2997_button, 12, 13, r, r + 1, fill, fill, 0, 0);
			row->fr2997_button.signal_toggled ().connect (
				sigc::mem_fun (*row, &Row::fr2997_button_toggled));
		}
		if (m->removable ()) {
			table.attach (row->remove_button, 13, 14, r, r + 1, fill, fill, 0, 0);
		}
		/* this row's widgets only: an earlier row's hidden Data Source list stays hidden */
		for (Gtk::Widget* c : cells) {
			c->show_all ();
		}
		if (tc) {
			row->sync_button.show ();
			row->fr2997_button.show ();
		}
		if (m->removable ()) {
			row->remove_button.show ();
		}
		row->name_box.signal_button_press_event ().connect (sigc::mem_fun (*row, &Row::name_press));
		row->port_combo.signal_changed ().connect (sigc::mem_fun (*row, &Row::port_choice_changed));
		row->use_button.signal_toggled ().connect (sigc::mem_fun (*row, &Row::use_button_toggled));
		row->collect_button.signal_toggled ().connect (sigc::mem_fun (*row, &Row::collect_button_toggled));
		row->request_button.signal_button_press_event ().connect (
			sigc::mem_fun (*row, &Row::request_option_press), false);
		row->remove_button.signal_clicked ().connect (sigc::mem_fun (*row, &Row::remove_clicked));
		if (tc) {
			row->sync_button.signal_toggled ().connect (sigc::mem_fun (*row, &Row::sync_button_toggled));
		}
		// The slot holds a raw row pointer, so property_connection must not outlive the row, which
		// clear deletes.
		m->PropertyChanged.connect (
			row->property_connection, invalidator (*row),
			[row] (Kiln::PropertyChange const& pc) { row->prop_change (pc); }, Guikit::UI::instance ());
		// The first fill takes the same path as later changes. The connected property also fills
		// the Data Source list; the name is already set above.
		Kiln::PropertyChange what;
		what.add (Properties::collect);
		what.add (Properties::connected);
		if (tc) {
			what.add (Properties::fr2997);
			what.add (Properties::sclock_synced);
		}
		row->prop_change (what);
		++r;
	}
	// A row made while the engine is already running gets no Running signal, so its sensitivity is
	// set here too.
	update_usability ();
}

// The position the clock signal carries is not used: masters are asked relative to the manager's
// own sample time, read once so that every row is compared with the same moment.
void
TransportMastersWidget::update (samplepos_t)
{
	const samplepos_t now = TransportMasterManager::instance ().sample_time ();
	for (Row* r : rows) {
		r->update (_session, now);
	}
}

void
TransportMastersWidget::update_usability ()
{
	for (Row* r : rows) {
		const bool u = r->master->usable ();
		r->use_button.set_sensitive (u);
		r->collect_button.set_sensitive (u);
		r->request_button.set_sensitive (u);
	}
}

// Brings the buttons in line when the current master changes from elsewhere. If the user's click
// caused the change, the button is already active and GTK emits no second toggled.
void
TransportMastersWidget::current_changed (boost::shared_ptr<TransportMaster>, boost::shared_ptr<TransportMaster> now)
{
	for (Row* r : rows) {
		if (r->master == now) {
			r->use_button.set_active (true);
			return;
		}
	}
}

void
TransportMastersWidget::add_master ()
{
	AddTransportMasterDialog d;
	d.present ();
	std::string name;
	// Accepting with an empty name runs the dialog again; any other response, closing the window
	// included, leaves without adding.
	while (name.empty ()) {
		if (d.run () != Gtk::RESPONSE_ACCEPT) {
			return;
		}
		name = d.get_name ();
	}
	d.hide ();
	if (TransportMasterManager::instance ().add (d.get_type (), name, true)) {
		Gtk::MessageDialog msg (_ ("New transport master not added - check error log for details"), false,
					Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		msg.run ();
	}
}

bool
TransportMastersWidget::idle_remove (std::string name)
{
	/* the name, not the row: a rebuild may have deleted the row meanwhile */
	TransportMasterManager::instance ().remove (name);
	// False removes the idle source, so it runs once.
	return false;
}

void
TransportMastersWidget::set_transport_master (boost::shared_ptr<TransportMaster> m)
{
	if (_session) {
		_session->transport ().request_sync_source (m);
	}
}

void
TransportMastersWidget::on_map ()
{
	// Connected on map and dropped on unmap, so a hidden widget does no polling.
	update_connection = ApplicationHooks::Clock.connect (sigc::mem_fun (*this, &TransportMastersWidget::update));
	Gtk::VBox::on_map ();
}

void
TransportMastersWidget::on_unmap ()
{
	update_connection.disconnect ();
	Gtk::VBox::on_unmap ();
}

// The difference is when minus now, so a past timestamp is negative: 12000 samples ago at 48000 Hz
// gives -0.250s. From 1 s on whole seconds are shown, and floorf takes negative values away from
// zero: -1.5 s reads -2s.
std::string
TransportMastersWidget::age_text (samplepos_t when, samplepos_t now, float sample_rate)
{
	char buf[32];
	const float s = (float) (when - now) / sample_rate;
	if (std::fabs (s) < 1.0f) {
		snprintf (buf, sizeof (buf), "%.3fs", s);
	} else if (std::fabs (s) < 4.0f) {
		snprintf (buf, sizeof (buf), "%ds", (int) floorf (s));
	} else {
		snprintf (buf, sizeof (buf), "%s", _ (">4s ago"));
	}
	return buf;
}

/* a row */

TransportMastersWidget::Row::Row (TransportMastersWidget& p)
	: parent (p)
	, remove_button ("x")
{
	/* shown only for a master with a port, whatever shows the window */
	port_combo.set_no_show_all (true);
}

TransportMastersWidget::Row::~Row ()
{
	// The menu is made on the first press only, so this may be null, which delete accepts.
	delete request_options;
}

// A set_active here may fire the matching toggled handler, which writes the same value back to the
// master; GTK emits toggled only on a real change, so the button does not fire again for the same
// value.
void
TransportMastersWidget::Row::prop_change (Kiln::PropertyChange what)
{
	TimecodeTransportMaster* tc = dynamic_cast<TimecodeTransportMaster*> (master.get ());
	if (tc && what.contains (Properties::fr2997)) {
		fr2997_button.set_active (tc->fr2997 ());
	}
	if (tc && what.contains (Properties::sclock_synced)) {
		sync_button.set_active (tc->sample_clock_synced ());
	}
	if (what.contains (Properties::collect)) {
		collect_button.set_active (master->collect ());
	}
	if (what.contains (Properties::connected)) {
		populate_port_combo ();
	}
	if (what.contains (Kiln::PropertyID (g_quark_from_static_string ("name")))) {
		name_field.set_text (master->name ());
	}
}

void
TransportMastersWidget::Row::update (Session* s, samplepos_t now)
{
	AudioEngine* e = AudioEngine::instance ();
	// Leaves the last shown text in place when there is no session or the engine is not running.
	if (!s || !e || !e->running ()) {
		return;
	}
	double speed;
	samplepos_t pos, last, when;
	const float rate = e->sample_rate ();
	if (master->speed_and_position (speed, pos, last, when, now)) {
		// Last is filled for timecode masters only; for MIDI clock the Format cell shows the tempo
		// instead, such as 120.0.
		if (TimecodeTransportMaster* tc = dynamic_cast<TimecodeTransportMaster*> (master.get ())) {
			format_field.set_text (format_name (tc->apparent_timecode_format ()));
			last_field.set_text (as_timecode (last, rate));
		} else if (MIDIClock_TransportMaster* mc = dynamic_cast<MIDIClock_TransportMaster*> (master.get ())) {
			char buf[8];
			snprintf (buf, sizeof (buf), "%.1f", (float) mc->bpm ());
			format_field.set_text (buf);
			last_field.set_text ("");
		} else {
			format_field.set_text ("");
			last_field.set_text ("");
		}
		current_field.set_text (as_timecode (pos, rate));
		delta_field.set_markup (master->delta_string ());
		timestamp_field.set_text (age_text (when, now, rate));
		last_when = when;
	} else {
		if (last_when != 0) {
			timestamp_field.set_text (age_text (when, now, rate));
			last_when = when;
		}
		delta_field.set_text ("");
		current_field.set_text ("");
	}
}

// Makes a model with a fixed layout: row 0 is Disconnected, followed by the ports that are not the
// program's own. The caller has already checked that there is an engine. A port without a pretty
// name shows what follows its first colon: system:capture_1 becomes capture_1.
Glib::RefPtr<Gtk::ListStore>
TransportMastersWidget::Row::build_port_list (std::vector<std::string> const& ports)
{
	Glib::RefPtr<Gtk::ListStore> store = Gtk::ListStore::create (port_columns);
	Gtk::TreeModel::Row r = *store->append ();
	r[port_columns.shown_name] = _ ("Disconnected");
	r[port_columns.port_name] = "";
	AudioEngine* e = AudioEngine::instance ();
	for (std::string const& p : ports) {
		if (e->port_is_mine (p)) {
			continue;
		}
		std::string shown = e->get_pretty_name_by_name (p);
		if (shown.empty ()) {
			std::string::size_type colon = p.find (':');
			shown = colon == std::string::npos ? p : p.substr (colon + 1);
		}
		r = *store->append ();
		r[port_columns.shown_name] = shown;
		r[port_columns.port_name] = p;
	}
	return store;
}

void
TransportMastersWidget::Row::populate_port_combo ()
{
	boost::shared_ptr<Port> port = master->port ();
	AudioEngine* e = AudioEngine::instance ();
	if (!port || !e) {
		port_combo.hide ();
		return;
	}
	port_combo.show ();
	std::vector<std::string> ports;
	// Only output ports are asked for, as they are what can feed the master's port.
	e->get_ports ("", port->type (), IsOutput, ports);
	// Changing the model and the active entry can make the combo emit changed; without the flag
	// port_choice_changed would take that as the user's choice and alter the connections.
	ignore_port_change = true;
	Glib::RefPtr<Gtk::ListStore> store = build_port_list (ports);
	port_combo.set_model (store);
	int active = 0;
	int n = 0;
	for (Gtk::TreeModel::iterator i = store->children ().begin (); i != store->children ().end (); ++i, ++n) {
		// Index 0 is Disconnected and no port, so it is not tested; it stays active when no listed
		// port is connected. The first connected port wins.
		if (n > 0 && port->connected_to (std::string ((*i)[port_columns.port_name]))) {
			active = n;
			break;
		}
	}
	port_combo.set_active (active);
	ignore_port_change = false;
}

void
TransportMastersWidget::Row::port_choice_changed ()
{
	if (ignore_port_change) {
		return;
	}
	Gtk::TreeModel::iterator i = port_combo.get_active ();
	boost::shared_ptr<Port> port = master->port ();
	if (!i || !port) {
		return;
	}
	std::string const name = (*i)[port_columns.port_name];
	if (name.empty ()) {
		port->disconnect_all ();
	} else if (!port->connected_to (name)) {
		// Old connections go first, so the port is left with one source at a time. A choice that
		// is already connected is left alone and its signal is not interrupted.
		port->disconnect_all ();
		port->connect (name);
	}
}

void
TransportMastersWidget::Row::use_button_toggled ()
{
	// Toggled also fires for the button that goes off in the group; only the one going on makes a
	// request.
	if (use_button.get_active ()) {
		parent.set_transport_master (master);
	}
}

void
TransportMastersWidget::Row::collect_button_toggled ()
{
	master->set_collect (collect_button.get_active ());
}

void
TransportMastersWidget::Row::sync_button_toggled ()
{
	master->set_sample_clock_synced (sync_button.get_active ());
}

void
TransportMastersWidget::Row::fr2997_button_toggled ()
{
	if (TimecodeTransportMaster* tc = dynamic_cast<TimecodeTransportMaster*> (master.get ())) {
		tc->set_fr2997 (fr2997_button.get_active ());
	}
}

void
TransportMastersWidget::Row::build_request_options ()
{
	request_options = new Gtk::Menu;
	Gtk::CheckMenuItem* ss =
		Gtk::manage (new Gtk::CheckMenuItem (_ ("Accept speed-changing commands (start/stop)")));
	ss->set_active (master->request_mask () & TransportMaster::TR_StartStop);
	Gtk::CheckMenuItem* lo = Gtk::manage (new Gtk::CheckMenuItem (_ ("Accept locate commands")));
	lo->set_active (master->request_mask () & TransportMaster::TR_Locate);
	request_options->append (*ss);
	request_options->append (*lo);
	request_options->show_all ();
}

bool
TransportMastersWidget::Row::request_option_press (GdkEventButton* ev)
{
	if (ev->button != 1) {
		return false;
	}
	if (!request_options) {
		build_request_options ();
	}
	request_options->popup (1, ev->time);
	return true;
}

bool
TransportMastersWidget::Row::name_press (GdkEventButton* ev)
{
	// Only a double click with button 1 starts editing; GTK sends the single presses before it
	// too, and these pass through.
	if (ev->type != GDK_2BUTTON_PRESS || ev->button != 1) {
		return false;
	}
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (name_field.get_toplevel ());
	if (!top) {
		return false;
	}
	name_editor = new FloatingTextEntry (top, master->name ());
	name_editor->edit_finished.connect (sigc::mem_fun (*this, &Row::name_edited));
	name_editor->show ();
	return true;
}

void
TransportMastersWidget::Row::name_edited (std::string text, int)
{
	master->set_name (text);
	name_editor = nullptr;
}

void
TransportMastersWidget::Row::remove_clicked ()
{
	Glib::signal_idle ().connect (
		sigc::bind (sigc::mem_fun (parent, &TransportMastersWidget::idle_remove), master->name ()));
}

/* the add dialog */

TransportMastersWidget::AddTransportMasterDialog::AddTransportMasterDialog ()
	: SorrelDialog (_ ("Add Transport Master"), true, false)
	, name_label (_ ("Name"))
	, type_label (_ ("Type"))
	, name_hbox (false, 6)
	, type_hbox (false, 6)
{
	name_hbox.pack_start (name_label, false, false, 0);
	name_hbox.pack_start (name_entry, true, true, 0);
	type_hbox.pack_start (type_label, false, false, 0);
	type_hbox.pack_start (type_combo, true, true, 0);
	// These texts are also what get_type compares with, so they are not translated; a text changed
	// here must be changed there too.
	for (char const* t : { "MTC", "LTC", "MIDI Clock" }) {
		type_combo.append_text (t);
	}
	type_combo.set_active_text ("LTC");
	get_vbox ()->pack_start (name_hbox, false, false, 0);
	get_vbox ()->pack_start (type_hbox, false, false, 0);
	add_button (_ ("Cancel"), Gtk::RESPONSE_CANCEL);
	add_button (_ ("Add"), Gtk::RESPONSE_ACCEPT);
	name_entry.show ();
	type_combo.show ();
	name_label.show ();
	type_label.show ();
	name_hbox.show ();
	type_hbox.show ();
	// Enter in the name field acts as the Add button.
	name_entry.signal_activate ().connect ([this] () { response (Gtk::RESPONSE_ACCEPT); }, true);
}

std::string
TransportMastersWidget::AddTransportMasterDialog::get_name () const
{
	return name_entry.get_text ();
}

SyncSource
TransportMastersWidget::AddTransportMasterDialog::get_type () const
{
	std::string const t = const_cast<Gtk::ComboBoxText&> (type_combo).get_active_text ();
	if (t == "MTC") {
		return MTC;
	}
	if (t == "MIDI Clock") {
		return MIDIClock;
	}
	// LTC, the preset choice, is also the result when nothing is selected.
	return LTC;
}
