/*
 * Builds the rows of the preferences pages. A typical option reads its value through a get functor
 * in set_state_from_config () and passes the user's edit to a set functor from a signal handler;
 * either functor may be empty, which gives a neutral value or no write. BoolOption acts on the set
 * functor's answer, the other options ignore it. Since GTK signals a change made by code like one
 * made by the user, loading a value into a combo or slider can call the set functor with it.
 * Options that attach to the page's table themselves add one row and leave column 0 free.
 */
#include "preferences/option.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <glibmm/markup.h>
#include <gtkmm/alignment.h>
#include <gtkmm/stock.h>

#include "kiln/compose.h"
#include "kiln/file_utils.h"

#include "sorrel/automation_control.h"
#include "sorrel/decibels.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_timecode.h"
#include "sorrel/session_utils.h"

#include "controls/slider_controller.h"
#include "guikit/utils.h"

#include "config/i18n.h"
#include "config/utils.h"
#include "lanes/public_editor.h"

namespace {

Gtk::AttachOptions const expand_fill = Gtk::FILL | Gtk::EXPAND;

int
table_rows (Gtk::Table& t)
{
	return t.property_n_rows ();
}

/* the path cut in its middle to about `target` characters; counted in
 * characters, since a cut inside a multi-byte one leaves text that no
 * label shows */
std::string
short_path (std::string const& path, Glib::ustring::size_type target)
{
	// With a target of 32, tail is 29 / 2 = 14 and head is 15, so a path of 40 characters keeps
	// its first 15 and last 14 around three dots, 32 in all. The checks come first because substr
	// () needs valid UTF-8, and because a target below 3 would wrap the unsigned subtraction.
	Glib::ustring const p (path);
	if (!p.validate () || p.size () <= target || target < 5) {
		return path;
	}
	Glib::ustring::size_type const tail = (target - 3) / 2;
	Glib::ustring::size_type const head = target - 3 - tail;
	return p.substr (0, head) + "..." + p.substr (p.size () - tail);
}

} // namespace

// The label is not managed yet: the caller passes it to Gtk::manage () or has to delete it.
Gtk::Label*
option_label (std::string const& name)
{
	Gtk::Label* l = new Gtk::Label (name + ":");
	l->set_alignment (0.0, 0.5);
	return l;
}

BoolOption::BoolOption (std::string const& i, std::string const& n, boost::function<bool ()> g,
			boost::function<bool (bool)> s)
	: Option (i, n)
	, _get (g)
	, _set (s)
{
	_button = Gtk::manage (new Gtk::CheckButton);
	_label = Gtk::manage (new Gtk::Label);
	_label->set_markup (n);
	_button->add (*_label);
	_button->set_active (_get ? _get () : false);
	_button->signal_toggled ().connect (sigc::mem_fun (*this, &BoolOption::toggled));
}

void
BoolOption::set_state_from_config ()
{
	_button->set_active (_get ? _get () : false);
}

void
BoolOption::add_to_page (OptionEditorPage* p)
{
	add_widget_to_page (p, _button);
}

// A refusal puts the old value back, which toggles the button and enters this method again. With
// true refused and false in the configuration, the second call offers false; if that is refused as
// well, the button already shows false and GTK sends no further signal, so the recursion ends.
void
BoolOption::toggled ()
{
	bool const v = _button->get_active ();
	if (_set && _set (v)) {
		return;
	}
	/* refused: show what the configuration holds */
	_button->set_active (_get ? _get () : false);
}

RouteDisplayBoolOption::RouteDisplayBoolOption (std::string const& i, std::string const& n, boost::function<bool ()> g,
						boost::function<bool (bool)> s)
	: BoolOption (i, n, g, s)
{
}

// rs lives to the end of the method, so the whole change, a refusal and its return to the old
// value included, happens within its lifetime. With no editor there is nothing to suspend.
void
RouteDisplayBoolOption::toggled ()
{
	if (!PublicEditor::instance ()) {
		BoolOption::toggled ();
		return;
	}
	RedisplaySuspension rs;
	BoolOption::toggled ();
}

// Keeps a check button and a toggle action in step, each with a handler that sets the other. The
// loop ends because neither signals when it is set to the state it already has. The related action
// has to be set before action_toggled () is called, since that is where it takes the state from. A
// null action leaves a button that drives nothing.
CheckOption::CheckOption (std::string const&, std::string const& n, Glib::RefPtr<Gtk::Action> act)
{
	_button = Gtk::manage (new Gtk::CheckButton);
	_label = Gtk::manage (new Gtk::Label);
	_label->set_markup (n);
	_button->add (*_label);
	_button->signal_toggled ().connect (sigc::mem_fun (*this, &CheckOption::toggled));

	Guikit::Activatable::set_related_action (act);
	if (!act) {
		return;
	}
	Glib::RefPtr<Gtk::ToggleAction> tact = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (act);
	if (tact) {
		action_toggled ();
		tact->signal_toggled ().connect (sigc::mem_fun (*this, &CheckOption::action_toggled));
	}
	act->property_sensitive ().signal_changed ().connect (
		sigc::mem_fun (*this, &CheckOption::action_sensitivity_changed));
}

void
CheckOption::action_toggled ()
{
	Glib::RefPtr<Gtk::ToggleAction> tact = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (related_action);
	if (tact) {
		_button->set_active (tact->get_active ());
	}
}

void
CheckOption::add_to_page (OptionEditorPage* p)
{
	add_widget_to_page (p, _button);
}

void
CheckOption::toggled ()
{
	Glib::RefPtr<Gtk::ToggleAction> tact = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (related_action);
	if (tact) {
		tact->set_active (_button->get_active ());
	}
}

EntryOption::EntryOption (std::string const& i, std::string const& n, boost::function<std::string ()> g,
			  boost::function<bool (std::string)> s)
	: Option (i, n)
	, _get (g)
	, _set (s)
{
	_label = Gtk::manage (Guikit::left_aligned_label (n + ":"));
	_entry = Gtk::manage (new Gtk::Entry);
	_entry->signal_activate ().connect (sigc::mem_fun (*this, &EntryOption::activated));
	_entry->signal_focus_out_event ().connect (sigc::mem_fun (*this, &EntryOption::focus_out), true);
	// True connects behind the default handler, so filter_text () finds the new text already in
	// the entry.
	_entry->signal_insert_text ().connect (sigc::mem_fun (*this, &EntryOption::filter_text), true);
}

void
EntryOption::add_to_page (OptionEditorPage* p)
{
	add_widgets_to_page (p, _label, _entry);
}

void
EntryOption::set_state_from_config ()
{
	_entry->set_text (_get ? _get () : std::string ());
}

void
EntryOption::set_sensitive (bool s)
{
	_entry->set_sensitive (s);
}

// Works on the whole text and not on the inserted piece. set_text () inserts and so can call back
// here, but the second pass finds nothing to drop and stops. With "/" in _invalid, "a/b" becomes
// "ab".
void
EntryOption::filter_text (Glib::ustring const&, int*)
{
	std::string const text = _entry->get_text ();
	std::string filtered;
	for (char c : text) {
		if (_invalid.find (c) == std::string::npos) {
			filtered += c;
		}
	}
	if (filtered != text) {
		_entry->set_text (filtered);
	}
}

void
EntryOption::activated ()
{
	if (_set) {
		_set (_entry->get_text ());
	}
}

// Leaving the field stores the text even without Enter; after Enter the same text is stored a
// second time.
bool
EntryOption::focus_out (GdkEventFocus*)
{
	activated ();
	return true;
}

BoolComboOption::BoolComboOption (std::string const& i, std::string const& n, std::string const& t,
				  std::string const& f, boost::function<bool ()> g, boost::function<bool (bool)> s)
	: Option (i, n)
	, _get (g)
	, _set (s)
{
	_label = Gtk::manage (option_label (n));
	_combo = Gtk::manage (new Gtk::ComboBoxText);
	/* row 0 is false, row 1 true */
	_combo->append_text (f);
	_combo->append_text (t);
	_combo->signal_changed ().connect (sigc::mem_fun (*this, &BoolComboOption::changed));
}

void
BoolComboOption::set_state_from_config ()
{
	_combo->set_active ((_get && _get ()) ? 1 : 0);
}

void
BoolComboOption::add_to_page (OptionEditorPage* p)
{
	add_widgets_to_page (p, _label, _combo);
}

void
BoolComboOption::changed ()
{
	if (_set) {
		_set (_combo->get_active_row_number () != 0);
	}
}

void
BoolComboOption::set_sensitive (bool yn)
{
	_combo->set_sensitive (yn);
}

ComboStringOption::ComboStringOption (std::string const& i, std::string const& n, boost::function<std::string ()> g,
				      boost::function<bool (std::string)> s)
	: Option (i, n)
	, _get (g)
	, _set (s)
{
	_label = Gtk::manage (option_label (n));
	_combo = Gtk::manage (new Gtk::ComboBoxText);
	_combo->signal_changed ().connect (sigc::mem_fun (*this, &ComboStringOption::changed));
}

// The text has to be among the rows already, so set_popdown_strings () comes first; a text that is
// not there leaves no active row.
void
ComboStringOption::set_state_from_config ()
{
	_combo->set_active_text (_get ? _get () : std::string ());
}

void
ComboStringOption::add_to_page (OptionEditorPage* p)
{
	add_widgets_to_page (p, _label, _combo);
}

void
ComboStringOption::set_popdown_strings (std::vector<std::string> const& strings)
{
	_combo->clear_items ();
	for (std::string const& s : strings) {
		_combo->append_text (s);
	}
}

void
ComboStringOption::clear ()
{
	_combo->clear_items ();
}

void
ComboStringOption::changed ()
{
	if (_set) {
		_set (_combo->get_active_text ());
	}
}

void
ComboStringOption::set_sensitive (bool yn)
{
	_combo->set_sensitive (yn);
}

RcConfigDisplay::RcConfigDisplay (std::string const& i, std::string const& n, boost::function<std::string ()> g, char s)
	: _get (g)
	, _id (i)
	, _sep (s)
{
	_label = Gtk::manage (Guikit::right_aligned_label (n));
	_info = Gtk::manage (new Gtk::Label);
	_info->set_line_wrap (true);
	set_state_from_config ();
}

void
RcConfigDisplay::parameter_changed (std::string const& p)
{
	if (p == _id) {
		set_state_from_config ();
	}
}

// With ':' as separator, "/a:/b" is shown on two lines; a separator of 0 leaves the text as it is.
void
RcConfigDisplay::set_state_from_config ()
{
	std::string p = _get ? _get () : std::string ();
	if (_sep) {
		std::replace (p.begin (), p.end (), _sep, '\n');
	}
	_info->set_text (p);
}

void
RcConfigDisplay::add_to_page (OptionEditorPage* p)
{
	int const n = table_rows (p->table);
	p->table.resize (n + 1, 3);
	p->table.attach (*_label, 1, 2, n, n + 1, expand_fill, expand_fill, 0, 0);
	p->table.attach (*_info, 2, 3, n, n + 1, expand_fill, expand_fill, 0, 0);
}

RcActionButton::RcActionButton (std::string const& t, sigc::slot<void> const& f, std::string const& l)
	: _label (nullptr)
{
	_button = Gtk::manage (new Gtk::Button (t));
	_button->signal_clicked ().connect (f);
	if (!l.empty ()) {
		_label = Gtk::manage (Guikit::right_aligned_label (l));
	}
}

void
RcActionButton::add_to_page (OptionEditorPage* p)
{
	int const n = table_rows (p->table);
	p->table.resize (n + 1, 3);
	Gtk::Alignment* a = Gtk::manage (new Gtk::Alignment (0, 0.5, 0, 1.0));
	a->add (*_button);
	if (_label) {
		p->table.attach (*_label, 1, 2, n, n + 1, expand_fill, expand_fill, 0, 0);
		p->table.attach (*a, 2, 3, n, n + 1, expand_fill, expand_fill, 0, 0);
	} else {
		p->table.attach (*a, 1, 3, n, n + 1, expand_fill, expand_fill, 0, 0);
	}
}

/* ---- search paths ---- */

SearchPathOption::PathEntry::PathEntry (std::string const& path, bool removable)
	: remove_button (Gtk::Stock::REMOVE)
	, box (false, 6)
{
	entry.set_text (path);
	entry.show ();
	box.pack_start (entry, true, true);
	if (removable) {
		box.pack_start (remove_button, false, false);
		remove_button.show ();
	}
	box.show ();
}

// path_box holds the session folder's line first and one entry per folder below it. The session
// folder is shown for information: it is not in paths, so changed () does not write it.
SearchPathOption::SearchPathOption (std::string const& pathname, std::string const& label,
				    std::string const& fixed_path, boost::function<std::string ()> get,
				    boost::function<bool (std::string)> set)
	: Option (pathname, label)
	, _get (get)
	, _set (set)
	, add_chooser (_ ("Select folder to search for media"), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER)
	, vbox (false, 0)
	, path_box (false, 0)
{
	Guikit::add_volume_shortcuts (add_chooser);
	add_chooser.signal_file_set ().connect (sigc::mem_fun (*this, &SearchPathOption::path_chosen));

	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox (false, 6));
	hbox->set_border_width (12);
	hbox->pack_end (add_chooser, true, true);
	hbox->pack_end (*Gtk::manage (new Gtk::Label (_ ("Click to add a new location"))), false, false);
	hbox->show_all ();

	vbox.pack_start (path_box, true, true);
	vbox.pack_end (*hbox, true, true);

	/* a folder's name is text: an ampersand or angle bracket in it would
	 * break the markup and leave the line empty */
	session_label.set_use_markup ();
	session_label.set_markup (string_compose ("<i>%1 (%2)</i>", _ ("the session folder"),
						  Glib::Markup::escape_text (short_path (fixed_path, 32))));
	session_label.set_alignment (0.0, 0.5);
	session_label.show ();
	path_box.pack_start (session_label, true, true);
}

SearchPathOption::~SearchPathOption ()
{
	for (PathEntry* p : paths) {
		delete p;
	}
}

void
SearchPathOption::path_chosen ()
{
	add_chosen (add_chooser.get_filename ());
}

void
SearchPathOption::add_chosen (std::string const& path)
{
	add_path (path);
	changed ();
}

void
SearchPathOption::add_to_page (OptionEditorPage* p)
{
	int const n = table_rows (p->table);
	p->table.resize (n + 1, 3);
	Gtk::Label* label = Gtk::manage (new Gtk::Label);
	label->set_alignment (0.0, 0.0);
	label->set_text (string_compose ("%1", _name));
	p->table.attach (*label, 1, 2, n, n + 1, expand_fill, expand_fill, 0, 0);
	p->table.attach (vbox, 2, 3, n, n + 1, expand_fill, expand_fill, 0, 0);
}

void
SearchPathOption::clear ()
{
	path_box.remove (session_label);
	for (PathEntry* p : paths) {
		path_box.remove (p->box);
		delete p;
	}
	paths.clear ();
}

// Rebuilds the rows with add_path (), which does not store, so reading the configuration writes
// nothing back. "/a:/b" gives two rows.
void
SearchPathOption::set_state_from_config ()
{
	std::string const str = _get ? _get () : std::string ();
	clear ();
	path_box.pack_start (session_label, true, true);
	std::vector<std::string> dirs;
	Kiln::split (str, dirs, ':');
	for (std::string const& d : dirs) {
		add_path (d);
	}
}

// Joins the entries with colons, the form that set_state_from_config () splits. The string is
// complete before _set is called, so a setter that makes this option reload may delete the entries
// without harm to the loop.
void
SearchPathOption::changed ()
{
	std::string str;
	for (PathEntry* p : paths) {
		if (!str.empty ()) {
			str += ':';
		}
		str += p->entry.get_text ();
	}
	if (_set) {
		_set (str);
	}
}

void
SearchPathOption::add_path (std::string const& path, bool removable)
{
	PathEntry* pe = new PathEntry (path, removable);
	paths.push_back (pe);
	path_box.pack_start (pe->box, false, false);
	pe->remove_button.signal_clicked ().connect (
		sigc::bind (sigc::mem_fun (*this, &SearchPathOption::remove_path), pe));
}

// pe leaves paths before changed () runs: a setter that reloads the option ends in clear (), which
// deletes what is in paths, and the idle call would then delete pe a second time.
void
SearchPathOption::remove_path (PathEntry* pe)
{
	path_box.remove (pe->box);
	paths.remove (pe);
	/* the button being clicked is the entry's own: it goes once its
	 * handler is over */
	Glib::signal_idle ().connect_once ([pe] () { delete pe; });
	changed ();
}

/* ---- slider, fader, clock, folder ---- */

HSliderOption::HSliderOption (std::string const& i, std::string const& n, boost::function<float ()> g,
			      boost::function<bool (float)> s, double lower, double upper, double step_increment,
			      double page_increment, double mult, bool logarithmic)
	: Option (i, n)
	, _get (g)
	, _set (s)
	, _adj (lower, lower, upper, step_increment, page_increment, 0)
	, _hscale (_adj)
	, _label (n + ":")
	, _mult (mult)
	, _log (logarithmic)
{
	_label.set_alignment (0, 0.5);
	_label.set_name ("OptionsLabel");
	_adj.signal_value_changed ().connect (sigc::mem_fun (*this, &HSliderOption::changed));
	_hscale.set_update_policy (Gtk::UPDATE_DISCONTINUOUS);

	// The style has to be in place before the layout is made, so that the sample text is measured
	// in the slider's real font. The sample sets the width alone; the height is left to GTK.
	_hscale.ensure_style ();
	int w, h;
	Glib::RefPtr<Pango::Layout> layout =
		_hscale.create_pango_layout ("a long piece of text that is about as wide as we want sliders to be");
	layout->get_pixel_size (w, h);
	_hscale.set_size_request (w, -1);
}

// The slider holds the value divided by _mult, or its base 10 logarithm divided by _mult, so _mult
// must not be 0. With _mult 0.05 in log mode, a factor of 0.5 has the logarithm -0.301 and stands
// at -6.02, its value in decibels.
void
HSliderOption::set_state_from_config ()
{
	float const g = _get ? _get () : 0.f;
	if (_log) {
		/* a factor with no logarithm (zero, negative, NaN) is silence:
		 * left to the toolkit it would land on the loud end */
		_adj.set_value (g > 0.f ? double (log10f (g)) / _mult : _adj.get_lower ());
	} else {
		_adj.set_value (double (g) / _mult);
	}
}

// The inverse of set_state_from_config (): at -6.02 with _mult 0.05 the exponent is -0.301 and the
// functor gets 0.5 again. In linear mode with _mult 0.01, a slider at 25 gives 0.25.
void
HSliderOption::changed ()
{
	if (!_set) {
		return;
	}
	if (_log) {
		_set (pow (10.0, _adj.get_value () * _mult));
	} else {
		_set (_adj.get_value () * _mult);
	}
}

void
HSliderOption::add_to_page (OptionEditorPage* p)
{
	add_widgets_to_page (p, &_label, &_hscale);
}

// The adjustment runs from 0 to 1 and holds a fader position, not a gain. The conversions depend
// on the configured maximum gain, so both directions have to use the same one. Until the
// configuration is read, the slider stands at the position of gain 1.0.
FaderOption::FaderOption (std::string const& i, std::string const& n, boost::function<float ()> g,
			  boost::function<bool (float)> s)
	: Option (i, n)
	, _db_adjustment (SORREL::gain_to_slider_position_with_max (1.0, SORREL::Config->get_max_gain ()), 0, 1, 0.01,
			  0.1, 0)
	, _label (n + ":")
	, _box (false, 4)
	, _fader_centering_box (false, 0)
	, _get (g)
	, _set (s)
{
	_db_slider = Gtk::manage (new SorrelWidgets::HSliderController (
		&_db_adjustment, boost::shared_ptr<Kiln::Controllable> (), 220, 18));
	_label.set_alignment (0, 0.5);
	_label.set_name ("OptionsLabel");

	_fader_centering_box.pack_start (*_db_slider, true, false);
	_box.pack_start (_fader_centering_box, false, false);
	_box.pack_start (_db_display, false, false);
	_box.pack_start (*Gtk::manage (new Gtk::Label ("dB")), false, false);
	_box.show_all ();

	/* room for the widest text it shows */
	Guikit::set_size_request_to_display_given_text (_db_display, "-99.00", 12, 0);

	_db_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &FaderOption::db_changed));
	_db_display.signal_activate ().connect (sigc::mem_fun (*this, &FaderOption::on_activate));
	_db_display.signal_key_press_event ().connect (sigc::mem_fun (*this, &FaderOption::on_key_press), false);
}

Gtk::Widget&
FaderOption::tip_widget ()
{
	return *_db_slider;
}

void
FaderOption::set_state_from_config ()
{
	float const val = _get ? _get () : 0.f;
	_db_adjustment.set_value (SORREL::gain_to_slider_position_with_max (val, SORREL::Config->get_max_gain ()));

	char buf[16];
	snprintf (buf, sizeof (buf), "%.2f", SORREL::accurate_coefficient_to_dB (val));
	_db_display.set_text (buf);
}

void
FaderOption::db_changed ()
{
	if (_set) {
		_set (SORREL::slider_position_to_gain_with_max (_db_adjustment.get_value (),
								SORREL::Config->get_max_gain ()));
	}
}

// Typed decibels go through the adjustment and reach the set functor by way of db_changed (), if
// the position changes. atof () reads text with no number at its start as 0, which is 0 dB, a gain
// of 1.
void
FaderOption::on_activate ()
{
	float const db_val = atof (_db_display.get_text ().c_str ());
	float const coeff_val = SORREL::dB_to_coefficient (db_val);
	_db_adjustment.set_value (
		SORREL::gain_to_slider_position_with_max (coeff_val, SORREL::Config->get_max_gain ()));
}

// True swallows the key, hence the negation: keys legal for a number go on to the entry.
bool
FaderOption::on_key_press (GdkEventKey* ev)
{
	return !SORREL_UI_UTILS::key_is_legal_for_numeric_entry (ev->keyval);
}

void
FaderOption::add_to_page (OptionEditorPage* p)
{
	add_widgets_to_page (p, &_label, &_box);
}

// Takes one sign character, four numbers and their separators, and nothing after them. "
// 01:00:00:00" passes; "01:00:00:00" fails because its first 0 is read as the sign. %n notes the
// length used, so trailing text is refused, and it is not counted among the 6 fields. A semicolon
// is accepted ahead of the frames only. t is written after all checks, so a refused text leaves it
// as it was.
bool
parse_timecode_text (std::string const& text, Timecode::Time& t)
{
	char sign = 0;
	char sep = 0;
	unsigned h, m, s, f;
	int used = 0;
	if (sscanf (text.c_str (), "%c%u:%u:%u%c%u%n", &sign, &h, &m, &s, &sep, &f, &used) != 6 ||
	    size_t (used) != text.size () || (sep != ':' && sep != ';')) {
		return false;
	}
	if (sign != ' ' && sign != '-' && sign != '+') {
		return false;
	}
	t.negative = sign == '-';
	t.hours = h;
	t.minutes = m;
	t.seconds = s;
	t.frames = f;
	return true;
}

ClockOption::ClockOption (std::string const& i, std::string const& n, boost::function<std::string ()> g,
			  boost::function<bool (std::string)> s)
	: Option (i, n)
	, _label (n + ":")
	, _clock ("timecode-offset", true, "", true, false, true, false, false)
	, _get (g)
	, _set (s)
	, _session (nullptr)
{
	_label.set_alignment (0, 0.5);
	_label.set_name ("OptionsLabel");
	_clock.ValueEdited.connect (sigc::mem_fun (*this, &ClockOption::save_clock_time));
}

namespace {

// 100 * 30.0 is 3000 and not 2997, so drop starts out false. set_state_from_config () replaces
// rate and drop by the session's values before it converts.
Timecode::Time
fresh_time ()
{
	Timecode::Time t;
	t.rate = 30.0;
	t.drop = lrintf (100.f * float (t.rate)) == 2997;
	return t;
}

} // namespace

// Needs a session, whose timecode rate turns the text into samples; without one the clock is left
// alone. At 30 frames and 48000 samples per second, "-00:00:01:00" may come out of the conversion
// as 48000 or as -48000, and is shown as -48000 either way.
void
ClockOption::set_state_from_config ()
{
	if (!_session) {
		return;
	}
	Timecode::Time t = fresh_time ();
	if (!parse_timecode_text (_get ? _get () : std::string (), t)) {
		_clock.set (0, true);
	}
	t.rate = _session->timecode ().timecode_frames_per_second ();
	t.drop = _session->timecode ().timecode_drop_frames ();
	SORREL::samplepos_t samples = 0;
	_session->timecode ().timecode_to_sample (t, samples, false, false);
	/* the conversion may already carry the label's sign: negate only
	 * what came back unsigned, or a negative offset shows as positive */
	if (t.negative && samples > 0) {
		samples = -samples;
	}
	_clock.set (samples, true);
}

void
ClockOption::save_clock_time ()
{
	if (!_session || !_set) {
		return;
	}
	Timecode::Time t = fresh_time ();
	_session->timecode ().timecode_time (_clock.current_time (), t);
	_set (Timecode::timecode_format_time (t));
}

void
ClockOption::add_to_page (OptionEditorPage* p)
{
	add_widgets_to_page (p, &_label, &_clock);
}

void
ClockOption::set_session (SORREL::Session* s)
{
	_session = s;
	_clock.set_session (s);
}

DirectoryOption::DirectoryOption (std::string const& i, std::string const& n, boost::function<std::string ()> g,
				  boost::function<bool (std::string)> s)
	: Option (i, n)
	, _get (g)
	, _set (s)
	, _file_chooser (Gtk::FILE_CHOOSER_ACTION_OPEN)
{
	Guikit::add_volume_shortcuts (_file_chooser);
	_file_chooser.set_action (Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
	_file_chooser.signal_selection_changed ().connect (sigc::mem_fun (*this, &DirectoryOption::selection_changed),
							   true);
}

void
DirectoryOption::set_state_from_config ()
{
	_file_chooser.set_current_folder (SORREL::poor_mans_glob (_get ? _get () : std::string ()));
}

void
DirectoryOption::add_to_page (OptionEditorPage* p)
{
	Gtk::Label* label = Gtk::manage (new Gtk::Label (_name));
	label->set_alignment (0, 0.5);
	label->set_name ("OptionsLabel");
	add_widgets_to_page (p, label, &_file_chooser);
}

// The folder goes through poor_mans_glob () here as it does when it is read, so what gets stored
// is the result of that call and not the chooser's raw name.
void
DirectoryOption::selection_changed ()
{
	if (_set) {
		_set (SORREL::poor_mans_glob (_file_chooser.get_filename ()));
	}
}
