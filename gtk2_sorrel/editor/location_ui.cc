#include "editor/location_ui.h"

#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/table.h>

#include "guikit/gtk_ui.h"
#include "kiln/memento_command.h"
#include "sorrel/location.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "lanes/public_editor.h"
#include "transport/audio_clock.h"

using SORREL::Location;

namespace {

bool
by_start (Location const* a, Location const* b)
{
	return a->start () < b->start ();
}

} // namespace

LocationEditRow::LocationEditRow (SORREL::Session* s, Location* l)
	: _start_clock (new AudioClock ("locationstart", true, "", true, false, false, false, false))
	, _end_clock (new AudioClock ("locationend", true, "", true, false, false, false, false))
	, _length_clock (new AudioClock ("locationlength", true, "", true, false, true, false, false))
	, _cd_button (_ ("CD"))
	, _hide_button (_ ("Hide"))
	, _lock_button (_ ("Lock"))
	, _glue_button (_ ("Glue"))
	, _remove_button (_ ("Remove"))
{
	_name_label.set_alignment (0, 0.5);
	Gtk::HBox* ends = Gtk::manage (new Gtk::HBox (false, 2));
	ends->pack_start (*_end_clock, false, false);
	ends->pack_start (*_length_clock, false, false, 4);
	pack_start (*_start_clock, false, false, 4);
	pack_start (*ends, false, false, 4);
	pack_start (_name_entry, true, true, 4);
	pack_start (_name_label, true, true, 4);
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &_cd_button, &_hide_button, &_lock_button,
								    &_glue_button, &_remove_button }) {
		pack_start (*w, false, false, 4);
	}
	/* which of these show depends on the kind of location, not on show_all */
	for (Gtk::Widget* w :
	     std::initializer_list<Gtk::Widget*> { &_name_entry, &_name_label, _end_clock.get (), _length_clock.get (),
						   &_cd_button, &_remove_button }) {
		w->set_no_show_all (true);
	}
	_name_entry.signal_changed ().connect (sigc::mem_fun (*this, &LocationEditRow::name_entry_changed));
	_start_clock->ValueEdited.connect (sigc::bind (sigc::mem_fun (*this, &LocationEditRow::clock_edited), true));
	_end_clock->ValueEdited.connect (sigc::bind (sigc::mem_fun (*this, &LocationEditRow::clock_edited), false));
	_cd_button.signal_toggled ().connect (sigc::mem_fun (*this, &LocationEditRow::cd_toggled));
	_hide_button.signal_toggled ().connect (sigc::mem_fun (*this, &LocationEditRow::hide_toggled));
	_lock_button.signal_toggled ().connect (sigc::mem_fun (*this, &LocationEditRow::lock_toggled));
	_glue_button.signal_toggled ().connect (sigc::mem_fun (*this, &LocationEditRow::glue_toggled));
	_remove_button.signal_clicked ().connect ([this] () {
		if (_location) {
			removal_requested (_location);
		}
	});
	set_session (s);
	for (AudioClock* c : { _start_clock.get (), _end_clock.get (), _length_clock.get () }) {
		c->set_session (s);
	}
	set_location (l);
}

LocationEditRow::~LocationEditRow () = default;

void
LocationEditRow::set_location (Location* l)
{
	_connections.drop_connections ();
	_location = l;
	if (!l) {
		return;
	}
	for (AudioClock* c : { _start_clock.get (), _end_clock.get (), _length_clock.get () }) {
		c->set_session (_session);
	}
	Guikit::UI* gui = Guikit::UI::instance ();
	for (Kiln::Signal0<void>* s : { &l->name_changed, &l->start_changed, &l->end_changed, &l->changed,
					&l->flags_changed, &l->lock_changed, &l->position_lock_style_changed }) {
		s->connect (
			_connections, invalidator (*this), [this] () { show_all_fields (); }, gui);
	}
	show_all_fields ();
}

/* what the location is now, into the widgets, without writing it back */
void
LocationEditRow::show_all_fields ()
{
	Location* l = _location;
	if (!l) {
		return;
	}
	++_update_depth;
	bool const fixed = l->is_auto_loop () || l->is_auto_punch ();
	fixed ? _name_entry.hide () : _name_entry.show ();
	fixed ? _name_label.show () : _name_label.hide ();
	if (_name_entry.get_text () != l->name ()) {
		_name_entry.set_text (l->name ());
	}
	_name_label.set_text (l->name ());
	_start_clock->set (l->start (), true);
	if (l->is_mark ()) {
		_end_clock->hide ();
		_length_clock->hide ();
	} else {
		_end_clock->show ();
		_length_clock->show ();
		_end_clock->set (l->end (), true);
		_length_clock->set (l->length (), true);
	}
	_cd_button.set_visible (!fixed);
	_remove_button.set_visible (!fixed);
	_remove_button.set_sensitive (!l->is_session_range ());
	_cd_button.set_active (l->is_cd_marker ());
	_hide_button.set_active (l->is_hidden ());
	_lock_button.set_active (l->locked ());
	_glue_button.set_active (l->position_lock_style () == SORREL::MusicTime);
	/* a locked location cannot be moved from here */
	_start_clock->set_sensitive (!l->locked ());
	_end_clock->set_sensitive (!l->locked ());
	--_update_depth;
}

void
LocationEditRow::name_entry_changed ()
{
	if (_update_depth || !_location) {
		return;
	}
	_location->set_name (_name_entry.get_text ());
}

void
LocationEditRow::clock_edited (bool start)
{
	if (_update_depth || !_location) {
		return;
	}
	if (start) {
		/* a marker's start is its position */
		_location->is_mark ()
			? (void) _location->set (_start_clock->current_time (), _start_clock->current_time ())
			: (void) _location->set_start (_start_clock->current_time ());
	} else {
		_location->set_end (_end_clock->current_time ());
	}
	/* a refused edit shows the location as it stays */
	show_all_fields ();
}

void
LocationEditRow::cd_toggled ()
{
	if (!_update_depth && _location) {
		_location->set_cd (_cd_button.get_active (), this);
	}
}

void
LocationEditRow::hide_toggled ()
{
	if (!_update_depth && _location) {
		_location->set_hidden (_hide_button.get_active (), this);
	}
}

void
LocationEditRow::lock_toggled ()
{
	if (_update_depth || !_location) {
		return;
	}
	_lock_button.get_active () ? _location->lock () : _location->unlock ();
}

void
LocationEditRow::glue_toggled ()
{
	if (!_update_depth && _location) {
		_location->set_position_lock_style (_glue_button.get_active () ? SORREL::MusicTime : SORREL::AudioTime);
	}
}

LocationUI::LocationUI ()
	: _add_marker_button (_ ("New Marker"))
	, _add_range_button (_ ("New Range"))
{
	Gtk::VBox* box = Gtk::manage (new Gtk::VBox);
	auto heading = [] (char const* markup) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label);
		l->set_markup (markup);
		l->set_alignment (0, 0.5);
		return l;
	};
	box->pack_start (*heading (_ ("<b>Loop/Punch Ranges</b>")), false, false);
	box->pack_start (_loop_row, false, false);
	box->pack_start (_punch_row, false, false);
	box->pack_start (*heading (_ ("<b>Markers (Including CD Index)</b>")), false, false);
	_marker_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_marker_scroller.set_size_request (-1, 130);
	_marker_scroller.add (_marker_rows);
	box->pack_start (_marker_scroller, true, true);
	box->pack_start (*heading (_ ("<b>Ranges (Including CD Track Ranges)</b>")), false, false);
	_range_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_range_scroller.set_size_request (-1, 130);
	_range_scroller.add (_range_rows);
	box->pack_start (_range_scroller, true, true);
	Gtk::HBox* buttons = Gtk::manage (new Gtk::HBox);
	buttons->pack_start (_add_marker_button, true, true);
	buttons->pack_start (_add_range_button, true, true);
	box->pack_start (*buttons, false, false);
	pack_start (*box, true, true);
	_add_marker_button.signal_clicked ().connect (sigc::mem_fun (*this, &LocationUI::add_new_location));
	_add_range_button.signal_clicked ().connect (sigc::mem_fun (*this, &LocationUI::add_new_range));
	show_all ();
	signal_map ().connect (sigc::mem_fun (*this, &LocationUI::refresh_location_list));
}

LocationUI::~LocationUI ()
{
	clear_rows ();
}

void
LocationUI::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	_list_connections.drop_connections ();
	if (_session) {
		Guikit::UI* gui = Guikit::UI::instance ();
		SORREL::Locations* ls = _session->locations ();
		ls->added.connect (
			_list_connections, invalidator (*this), [this] (Location* l) { location_added (l); }, gui);
		ls->removed.connect (
			_list_connections, invalidator (*this), [this] (Location* l) { location_removed (l); }, gui);
		ls->changed.connect (
			_list_connections, invalidator (*this), [this] () { refresh_location_list (); }, gui);
		_loop_row.set_session (s);
		_punch_row.set_session (s);
	}
	refresh_location_list ();
}

void
LocationUI::session_going_away ()
{
	_list_connections.drop_connections ();
	clear_rows ();
	_loop_row.set_location (nullptr);
	_punch_row.set_location (nullptr);
	_pending_marker = nullptr;
	SessionHandlePtr::session_going_away ();
}

void
LocationUI::clear_rows ()
{
	for (Gtk::VBox* box : { &_marker_rows, &_range_rows }) {
		for (Gtk::Widget* w : box->get_children ()) {
			box->remove (*w);
			delete w;
		}
	}
}

LocationEditRow*
LocationUI::row_of (Location* l)
{
	for (Gtk::VBox* box : { &_marker_rows, &_range_rows }) {
		for (Gtk::Widget* w : box->get_children ()) {
			LocationEditRow* r = dynamic_cast<LocationEditRow*> (w);
			if (r && r->location () == l) {
				return r;
			}
		}
	}
	return nullptr;
}

LocationEditRow*
LocationUI::add_row (Location* l)
{
	LocationEditRow* r = new LocationEditRow (_session, l);
	r->removal_requested.connect (sigc::mem_fun (*this, &LocationUI::location_remove_requested));
	return r;
}

/* every row again, from the session's list, by start */
void
LocationUI::refresh_location_list ()
{
	if (!get_mapped ()) {
		return;
	}
	clear_rows ();
	if (!_session) {
		return;
	}
	SORREL::Locations::LocationList list = _session->locations ()->list ();
	list.sort (by_start);
	for (Location* l : list) {
		if (l->is_auto_punch ()) {
			_punch_row.set_location (l);
		} else if (l->is_auto_loop ()) {
			_loop_row.set_location (l);
		} else {
			(l->is_mark () ? _marker_rows : _range_rows).pack_start (*add_row (l), true, false);
		}
	}
	_marker_rows.show_all ();
	_range_rows.show_all ();
}

void
LocationUI::location_added (Location* l)
{
	if (l->is_auto_punch ()) {
		_punch_row.set_location (l);
		return;
	}
	if (l->is_auto_loop ()) {
		_loop_row.set_location (l);
		return;
	}
	if (!l->is_mark () && !l->is_range_marker ()) {
		return;
	}
	SORREL::Locations::LocationList list = _session->locations ()->list ();
	list.sort (by_start);
	if (std::find (list.begin (), list.end (), l) == list.end ()) {
		return;
	}
	/* among the rows of its own kind, in the order of their starts */
	Gtk::VBox& box = l->is_range_marker () ? _range_rows : _marker_rows;
	int at = 0;
	for (Location* other : list) {
		if (other == l) {
			break;
		}
		if (other->flags () == l->flags ()) {
			++at;
		}
	}
	LocationEditRow* r = add_row (l);
	box.pack_start (*r, true, false);
	box.reorder_child (*r, at);
	box.show_all ();
	if (l == _pending_marker) {
		_pending_marker = nullptr;
		r->focus_name ();
	}
}

void
LocationUI::location_removed (Location* l)
{
	if (l->is_auto_punch ()) {
		_punch_row.set_location (nullptr);
	} else if (l->is_auto_loop ()) {
		_loop_row.set_location (nullptr);
	} else if (LocationEditRow* r = row_of (l)) {
		static_cast<Gtk::Box*> (r->get_parent ())->remove (*r);
		delete r;
	}
	if (l == _pending_marker) {
		_pending_marker = nullptr;
	}
}

/* not inside the click of the row that asks: the row goes with it */
void
LocationUI::location_remove_requested (Location* l)
{
	Glib::signal_idle ().connect (sigc::bind (sigc::mem_fun (*this, &LocationUI::do_location_remove), l));
}

bool
LocationUI::do_location_remove (Location* l)
{
	if (!_session || l->is_session_range ()) {
		return false;
	}
	SORREL::Locations::LocationList const list = _session->locations ()->list ();
	if (std::find (list.begin (), list.end (), l) == list.end ()) {
		return false;
	}
	locations_command (_ ("remove marker"), [this, l] () { _session->locations ()->remove (l); });
	return false;
}

/* one undoable command of the editor's */
void
LocationUI::locations_command (std::string const& name, std::function<void ()> change)
{
	PublicEditor* ed = PublicEditor::instance ();
	SORREL::Locations* ls = _session->locations ();
	if (ed) {
		ed->begin_reversible_command (name);
	}
	XMLNode* before = &ls->get_state ();
	change ();
	XMLNode* after = &ls->get_state ();
	if (ed) {
		_session->add_command (new MementoCommand<SORREL::Locations> (*ls, before, after));
		ed->commit_reversible_command ();
	} else {
		delete before;
		delete after;
	}
}

void
LocationUI::add_new_location ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const where = _session->audible_sample ();
	Location* l = new Location (*_session, where, where, _session->locations ()->next_available_name ("mark"),
				    Location::IsMark);
	if (UIConfiguration::instance ().get_name_new_markers ()) {
		_pending_marker = l;
	}
	locations_command (_ ("add marker"), [ls = _session->locations (), l] () { ls->add (l, true); });
}

void
LocationUI::add_new_range ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const where = _session->audible_sample ();
	Location* l = new Location (*_session, where, where, _session->locations ()->next_available_name ("unnamed"),
				    Location::IsRangeMarker);
	locations_command (_ ("add range marker"), [ls = _session->locations (), l] () { ls->add (l, true); });
}

LocationUIWindow::LocationUIWindow ()
	: SorrelWindow (Q_ ("Ranges|Locations"))
{
	set_wmclass ("sorrel_locations", "MartenZeta");
	set_name ("LocationWindow");
	add (_locations);
}

void
LocationUIWindow::on_map ()
{
	SorrelWindow::on_map ();
	_locations.refresh_location_list ();
}

void
LocationUIWindow::set_session (SORREL::Session* s)
{
	SorrelWindow::set_session (s);
	_locations.set_session (s);
	_locations.show_all ();
}

void
LocationUIWindow::session_going_away ()
{
	_locations.session_going_away ();
	SorrelWindow::session_going_away ();
	hide_all ();
}
