#include "scripting/lua_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>

#include <glibmm/miscutils.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>
#include <lua5.3/lua.hpp>

#include "controls/slider_controller.h"
#include "guikit/utils.h"
#include "sorrel/automation_control.h"
#include "sorrel/decibels.h"
#include "sorrel/gui_support.h"
#include "sorrel/rc_configuration.h"

#include "config/utils.h"

using namespace LuaDialog;

/* ---- Message ---- */

Message::Message (std::string const& title, std::string const& msg, MessageType mt, ButtonType bt)
	: _message_dialog (msg, true, to_gtk_mt (mt), to_gtk_bt (bt), true)
{
	_message_dialog.set_title (title);
}

int
Message::run ()
{
	int const r = _message_dialog.run ();
	_message_dialog.hide ();
	switch (r) {
	case Gtk::RESPONSE_OK:
		return 0;
	case Gtk::RESPONSE_CANCEL:
		return 1;
	case Gtk::RESPONSE_CLOSE:
		return 2;
	case Gtk::RESPONSE_YES:
		return 3;
	case Gtk::RESPONSE_NO:
		return 4;
	default:
		return -1;
	}
}

Gtk::MessageType
Message::to_gtk_mt (MessageType mt)
{
	switch (mt) {
	case Warning:
		return Gtk::MESSAGE_WARNING;
	case Question:
		return Gtk::MESSAGE_QUESTION;
	case Error:
		return Gtk::MESSAGE_ERROR;
	default:
		return Gtk::MESSAGE_INFO;
	}
}

Gtk::ButtonsType
Message::to_gtk_bt (ButtonType bt)
{
	switch (bt) {
	case Close:
		return Gtk::BUTTONS_CLOSE;
	case Cancel:
		return Gtk::BUTTONS_CANCEL;
	case Yes_No:
		return Gtk::BUTTONS_YES_NO;
	case OK_Cancel:
		return Gtk::BUTTONS_OK_CANCEL;
	default:
		return Gtk::BUTTONS_OK;
	}
}

/* ---- widgets ---- */

LuaDialogWidget::LuaDialogWidget (std::string const& key, std::string const& title, int col, int colspan)
	: _key (key)
	, _title (title)
	, _col (col)
	, _colspan (colspan)
{
	if (_colspan < 0) {
		_colspan = title.empty () ? 1 : 2;
	}
}

LuaDialogLabel::LuaDialogLabel (std::string const& text, Gtk::AlignmentEnum xalign)
	: LuaDialogWidget ("", "", 0, 2)
{
	_lbl.set_text (text);
	_lbl.set_alignment (xalign, Gtk::ALIGN_CENTER);
}

LuaDialogHeading::LuaDialogHeading (std::string const& text, Gtk::AlignmentEnum xalign)
	: LuaDialogLabel ("", xalign)
{
	_lbl.set_markup ("<b>" + text + "</b>");
}

LuaHSeparator::LuaHSeparator ()
	: LuaDialogWidget ("", "", 0, 2)
{
}

LuaDialogCheckbox::LuaDialogCheckbox (std::string const& key, std::string const& title, bool on)
	: LuaDialogWidget (key, "", 1, 1)
{
	if (!title.empty ()) {
		_cb.add_label (title, false, 0.0, 0.5);
	}
	_cb.set_active (on);
}

void
LuaDialogCheckbox::assign (luabridge::LuaRef* rv) const
{
	rv->set (_key, _cb.get_active ());
}

LuaDialogEntry::LuaDialogEntry (std::string const& key, std::string const& title, std::string const& dflt)
	: LuaDialogWidget (key, title)
{
	_entry.set_text (dflt);
}

void
LuaDialogEntry::assign (luabridge::LuaRef* rv) const
{
	rv->set (_key, std::string (_entry.get_text ()));
}

LuaDialogRadio::LuaDialogRadio (std::string const& key, std::string const& title, luabridge::LuaRef values,
				std::string const& dflt)
	: LuaDialogWidget (key, title)
	, _hbox (false, 0)
	, _rv (0)
{
	lua_State* L = values.state ();
	values.push ();
	lua_pushnil (L);
	while (lua_next (L, -2)) {
		if (lua_type (L, -2) == LUA_TSTRING) {
			std::string const label = lua_tostring (L, -2);
			Gtk::RadioButton* rb = Gtk::manage (new Gtk::RadioButton (_group, label, false));
			_hbox.pack_start (*rb, true, true, 0);
			lua_pushvalue (L, -1);
			luabridge::LuaRef* ref = new luabridge::LuaRef (luabridge::LuaRef::fromStack (L));
			_refs.push_back (ref);
			if (!_rv) {
				_rv = ref;
			}
			rb->signal_toggled ().connect (
				sigc::bind (sigc::mem_fun (*this, &LuaDialogRadio::rb_toggled), rb, ref), false);
			if (label == dflt) {
				rb->set_active ();
			}
		}
		lua_pop (L, 1);
	}
	lua_pop (L, 1);
}

LuaDialogRadio::~LuaDialogRadio ()
{
	for (luabridge::LuaRef* r : _refs) {
		delete r;
	}
}

void
LuaDialogRadio::rb_toggled (Gtk::RadioButton* b, luabridge::LuaRef* ref)
{
	if (b->get_active ()) {
		_rv = ref;
	}
}

void
LuaDialogRadio::assign (luabridge::LuaRef* rv) const
{
	if (_rv) {
		rv->set (_key, *_rv);
	}
}

namespace {

float
max_fader_gain ()
{
	return SORREL::Config ? SORREL::Config->get_max_gain () : 2.0f;
}

float
gain_to_db (float gain)
{
	return SORREL::accurate_coefficient_to_dB (gain);
}

} // namespace

LuaDialogFader::LuaDialogFader (std::string const& key, std::string const& title, double dflt_db)
	: LuaDialogWidget (key, title)
	, _adjustment (SORREL::gain_to_slider_position_with_max (1.0, max_fader_gain ()), 0, 1, 0.01, 0.1, 0)
	, _hbox (false, 4)
{
	_fader = Gtk::manage (
		new SorrelWidgets::HSliderController (&_adjustment, boost::shared_ptr<Kiln::Controllable> (), 220, 18));
	_fader_centering_box.pack_start (*_fader, true, false, 0);
	_hbox.pack_start (_fader_centering_box, false, false, 0);
	_hbox.pack_start (_db_display, false, false, 0);
	_hbox.pack_start (*Gtk::manage (new Gtk::Label ("dB")), false, false, 0);
	Guikit::set_size_request_to_display_given_text (_db_display, "-99.00", 12, 0);

	_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &LuaDialogFader::db_changed), true);
	_db_display.signal_activate ().connect (sigc::mem_fun (*this, &LuaDialogFader::on_activate), true);
	_db_display.signal_key_press_event ().connect (sigc::mem_fun (*this, &LuaDialogFader::on_key_press), false);

	apply_db ((float) dflt_db);
	db_changed ();
}

void
LuaDialogFader::apply_db (float db)
{
	float const gain = SORREL::dB_to_coefficient (db);
	_adjustment.set_value (SORREL::gain_to_slider_position_with_max (gain, max_fader_gain ()));
}

void
LuaDialogFader::db_changed ()
{
	float const gain = SORREL::slider_position_to_gain_with_max (_adjustment.get_value (), max_fader_gain ());
	char buf[16];
	if (gain == 0) {
		snprintf (buf, sizeof (buf), "-inf");
	} else {
		snprintf (buf, sizeof (buf), "%.2f", gain_to_db (gain));
	}
	_db_display.set_text (buf);
}

void
LuaDialogFader::on_activate ()
{
	apply_db ((float) atof (_db_display.get_text ().c_str ()));
	/* the text is rewritten even when the position stays */
	db_changed ();
}

bool
LuaDialogFader::on_key_press (GdkEventKey* ev)
{
	return !SORREL_UI_UTILS::key_is_legal_for_numeric_entry (ev->keyval);
}

void
LuaDialogFader::assign (luabridge::LuaRef* rv) const
{
	float const gain = SORREL::slider_position_to_gain_with_max (_adjustment.get_value (), max_fader_gain ());
	rv->set (_key, (double) gain_to_db (gain));
}

LuaDialogSlider::LuaDialogSlider (std::string const& key, std::string const& title, double lower, double upper,
				  double dflt, int digits, luabridge::LuaRef scalepoints)
	: LuaDialogWidget (key, title)
	, _adj (dflt, lower, upper, 1, (upper - lower) * .05, 0)
	, _hscale (_adj)
{
	_hscale.set_digits (digits);
	_hscale.set_draw_value (true);
	_hscale.set_value_pos (Gtk::POS_TOP);
	if (!scalepoints.isTable ()) {
		return;
	}
	lua_State* L = scalepoints.state ();
	scalepoints.push ();
	lua_pushnil (L);
	while (lua_next (L, -2)) {
		if (lua_type (L, -2) == LUA_TNUMBER && lua_type (L, -1) == LUA_TSTRING) {
			gtk_scale_add_mark (GTK_SCALE (_hscale.gobj ()), lua_tonumber (L, -2), GTK_POS_BOTTOM,
					    lua_tostring (L, -1));
		}
		lua_pop (L, 1);
	}
	lua_pop (L, 1);
}

void
LuaDialogSlider::assign (luabridge::LuaRef* rv) const
{
	rv->set (_key, _adj.get_value ());
}

LuaDialogSpinBox::LuaDialogSpinBox (std::string const& key, std::string const& title, double lower, double upper,
				    double dflt, double step, int digits)
	: LuaDialogWidget (key, title)
	, _adj (dflt, lower, upper, step, step, 0)
	, _spin (_adj, 0.0)
{
	_spin.set_digits (digits);
}

void
LuaDialogSpinBox::assign (luabridge::LuaRef* rv) const
{
	rv->set (_key, _adj.get_value ());
}

LuaDialogDropDown::LuaDialogDropDown (std::string const& key, std::string const& title, luabridge::LuaRef values,
				      std::string const& dflt)
	: LuaDialogWidget (key, title)
	, _rv (0)
{
	populate (_dd.menu (), values, dflt);
}

LuaDialogDropDown::~LuaDialogDropDown ()
{
	for (luabridge::LuaRef* r : _refs) {
		delete r;
	}
}

void
LuaDialogDropDown::populate (Gtk::MenuShell& items, luabridge::LuaRef values, std::string const& dflt)
{
	lua_State* L = values.state ();
	std::vector<std::string> keys;
	values.push ();
	lua_pushnil (L);
	while (lua_next (L, -2)) {
		if (lua_type (L, -2) == LUA_TSTRING) {
			keys.push_back (lua_tostring (L, -2));
		}
		lua_pop (L, 1);
	}
	lua_pop (L, 1);
	std::sort (keys.begin (), keys.end ());

	for (std::string const& k : keys) {
		luabridge::LuaRef v = values[k];
		Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (k));
		if (v.isTable ()) {
			Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
			mi->set_submenu (*sub);
			populate (*sub, v, dflt);
		} else {
			luabridge::LuaRef* ref = new luabridge::LuaRef (v);
			_refs.push_back (ref);
			mi->signal_activate ().connect (
				sigc::bind (sigc::mem_fun (*this, &LuaDialogDropDown::dd_select), k, ref));
			if (!_rv || k == dflt) {
				_dd.set_text (k);
				_rv = ref;
			}
		}
		mi->show ();
		items.append (*mi);
	}
}

void
LuaDialogDropDown::dd_select (std::string const& label, luabridge::LuaRef* ref)
{
	_dd.set_text (label);
	_rv = ref;
}

void
LuaDialogDropDown::assign (luabridge::LuaRef* rv) const
{
	if (_rv) {
		rv->set (_key, *_rv);
	}
}

LuaFileChooser::LuaFileChooser (std::string const& key, std::string const& title, Gtk::FileChooserAction a,
				std::string const& path)
	: LuaDialogWidget (key, title)
	, _fc (a)
{
	Guikit::add_volume_shortcuts (_fc);
	if (!path.empty ()) {
		_fc.set_filename (path);
	}
}

void
LuaFileChooser::assign (luabridge::LuaRef* rv) const
{
	rv->set (_key, std::string (_fc.get_filename ()));
}

LuaFileChooserWidget::LuaFileChooserWidget (std::string const& key, std::string const& title, Gtk::FileChooserAction a,
					    std::string const& path)
	: LuaDialogWidget (key, title)
	, _fc (a)
{
	Guikit::add_volume_shortcuts (_fc);
	if (!path.empty ()) {
		_fc.set_filename (path);
		if (a == Gtk::FILE_CHOOSER_ACTION_SAVE || a == Gtk::FILE_CHOOSER_ACTION_CREATE_FOLDER) {
			_fc.set_current_name (Glib::path_get_basename (path));
		}
	}
}

void
LuaFileChooserWidget::assign (luabridge::LuaRef* rv) const
{
	rv->set (_key, std::string (_fc.get_filename ()));
}

LuaColorPicker::LuaColorPicker (std::string const& key)
	: LuaDialogWidget (key, "", 0, 1)
{
}

void
LuaColorPicker::assign (luabridge::LuaRef* rv) const
{
	rv->set (_key, (lua_Integer) SORREL_UI_UTILS::gdk_color_to_rgba (_cs.get_color ()));
}

/* ---- Dialog ---- */

namespace {

/* t[name] if it is of that Lua type */
bool
field (lua_State* L, int t, char const* name, int type)
{
	lua_getfield (L, t, name);
	if (lua_type (L, -1) == type) {
		return true;
	}
	lua_pop (L, 1);
	return false;
}

std::string
string_field (lua_State* L, int t, char const* name, std::string const& dflt = std::string ())
{
	if (!field (L, t, name, LUA_TSTRING)) {
		return dflt;
	}
	std::string const s = lua_tostring (L, -1);
	lua_pop (L, 1);
	return s;
}

double
number_field (lua_State* L, int t, char const* name, double dflt)
{
	if (!field (L, t, name, LUA_TNUMBER)) {
		return dflt;
	}
	double const v = lua_tonumber (L, -1);
	lua_pop (L, 1);
	return v;
}

/* a number without an integer value is the script's mistake: a Lua error */
int
integer_field (lua_State* L, int t, char const* name, int dflt)
{
	if (!field (L, t, name, LUA_TNUMBER)) {
		return dflt;
	}
	lua_Integer v = 0;
	int isint = 0;
	v = lua_tointegerx (L, -1, &isint);
	lua_pop (L, 1);
	if (!isint) {
		throw luabridge::LuaException (std::string ("'") + name + "' must be an integer");
	}
	return (int) v;
}

Gtk::AlignmentEnum
text_alignment (std::string const& a)
{
	if (a == "left") {
		return Gtk::ALIGN_LEFT;
	}
	if (a == "right") {
		return Gtk::ALIGN_RIGHT;
	}
	return Gtk::ALIGN_CENTER;
}

/* the widget one descriptor asks for, or none; the descriptor is at t */
LuaDialogWidget*
make_widget (lua_State* L, int t, std::string const& type, std::string const& title, std::string const& key)
{
	if (type == "heading") {
		return new LuaDialogHeading (title, text_alignment (string_field (L, t, "align")));
	}
	if (type == "label") {
		return new LuaDialogLabel (title, text_alignment (string_field (L, t, "align")));
	}
	if (type == "hseparator") {
		return new LuaHSeparator ();
	}
	if (key.empty ()) {
		return 0;
	}
	if (type == "checkbox") {
		bool on = false;
		if (field (L, t, "default", LUA_TBOOLEAN)) {
			on = lua_toboolean (L, -1);
			lua_pop (L, 1);
		}
		return new LuaDialogCheckbox (key, title, on);
	}
	if (type == "entry") {
		return new LuaDialogEntry (key, title, string_field (L, t, "default"));
	}
	if (type == "radio" || type == "dropdown") {
		if (!field (L, t, "values", LUA_TTABLE)) {
			return 0;
		}
		luabridge::LuaRef values = luabridge::LuaRef::fromStack (L);
		std::string const dflt = string_field (L, t, "default");
		if (type == "radio") {
			return new LuaDialogRadio (key, title, values, dflt);
		}
		return new LuaDialogDropDown (key, title, values, dflt);
	}
	if (type == "fader") {
		return new LuaDialogFader (key, title, number_field (L, t, "default", 0));
	}
	if (type == "slider" || type == "number") {
		if (!field (L, t, "min", LUA_TNUMBER) || !field (L, t, "max", LUA_TNUMBER)) {
			lua_settop (L, t);
			return 0;
		}
		lua_pop (L, 2);
		double const lower = number_field (L, t, "min", 0);
		double const upper = number_field (L, t, "max", 0);
		double const dflt = number_field (L, t, "default", lower);
		int const digits = integer_field (L, t, "digits", 0);
		if (type == "slider") {
			lua_getfield (L, t, "scalepoints");
			luabridge::LuaRef sp = luabridge::LuaRef::fromStack (L);
			return new LuaDialogSlider (key, title, lower, upper, dflt, digits, sp);
		}
		return new LuaDialogSpinBox (key, title, lower, upper, dflt, number_field (L, t, "step", 1), digits);
	}
	if (type == "file" || type == "folder") {
		return new LuaFileChooser (key, title,
					   type == "file" ? Gtk::FILE_CHOOSER_ACTION_OPEN
							  : Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER,
					   string_field (L, t, "path"));
	}
	if (type == "createfile" || type == "createdir") {
		return new LuaFileChooserWidget (key, title,
						 type == "createfile" ? Gtk::FILE_CHOOSER_ACTION_SAVE
								      : Gtk::FILE_CHOOSER_ACTION_CREATE_FOLDER,
						 string_field (L, t, "path"));
	}
	if (type == "color") {
		return new LuaColorPicker (key);
	}
	return 0;
}

} // namespace

Dialog::Dialog (std::string const& title, luabridge::LuaRef lr)
	: SorrelDialog (title, true, false)
	, _title (title)
{
	if (!lr.isTable ()) {
		return;
	}
	lua_State* L = lr.state ();
	int const top = lua_gettop (L);
	try {
		lr.push ();
		int const list = lua_gettop (L);
		lua_pushnil (L);
		while (lua_next (L, list)) {
			int const t = lua_gettop (L);
			if (lua_type (L, -2) == LUA_TNUMBER && lua_istable (L, t)) {
				std::string const type = string_field (L, t, "type", "\n");
				bool const titled = field (L, t, "title", LUA_TSTRING);
				std::string title;
				if (titled) {
					title = lua_tostring (L, -1);
					lua_pop (L, 1);
				}
				if (titled && type != "\n") {
					LuaDialogWidget* w =
						make_widget (L, t, type, title, string_field (L, t, "key"));
					lua_settop (L, t);
					if (w) {
						_widgets.push_back (w);
						w->set_col (integer_field (L, t, "col", w->col ()));
						w->set_span (integer_field (L, t, "colspan", w->span ()));
					}
				}
			}
			lua_settop (L, t - 1);
		}
	} catch (...) {
		lua_settop (L, top);
		for (LuaDialogWidget* w : _widgets) {
			delete w;
		}
		throw;
	}
	lua_settop (L, top);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);

	Gtk::Table* table = Gtk::manage (new Gtk::Table (1, 1, false));
	table->set_col_spacings (20);
	table->set_row_spacings (8);
	table->signal_size_allocate ().connect (sigc::mem_fun (*this, &Dialog::table_size_alloc), true);

	_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	_scroller.set_border_width (0);
	_scroller.add (*table);
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_NEVER);
	get_vbox ()->pack_start (_scroller, true, true, 0);

	int row = 0;
	int last_end = -1;
	for (LuaDialogWidget* w : _widgets) {
		int const left = w->col ();
		int const right = left + w->span ();
		if (last_end > left) {
			++row;
		}
		Gtk::AttachOptions const x = Gtk::EXPAND | Gtk::FILL;
		Gtk::AttachOptions const y = Gtk::SHRINK;
		if (w->title ().empty ()) {
			table->attach (*w->widget (), left, right, row, row + 1, x, y);
		} else {
			Gtk::Label* lbl =
				Gtk::manage (new Gtk::Label (w->title () + ":", Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER));
			if (w->span () <= 1) {
				Gtk::HBox* box = Gtk::manage (new Gtk::HBox (false, 4));
				box->pack_start (*lbl, true, false, 0);
				box->pack_start (*w->widget (), true, false, 0);
				table->attach (*box, left, right, row, row + 1, x, y);
			} else {
				table->attach (*lbl, left, left + 1, row, row + 1, x, y);
				table->attach (*w->widget (), left + 1, right, row, row + 1, x, y);
			}
		}
		last_end = right;
	}
}

Dialog::~Dialog ()
{
	for (LuaDialogWidget* w : _widgets) {
		delete w;
	}
}

void
Dialog::table_size_alloc (Gtk::Allocation& a)
{
	if (a.get_height () > 512) {
		_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
		set_size_request (-1, 512);
	}
}

int
Dialog::run (lua_State* L)
{
	get_vbox ()->show_all ();
	int const r = Gtk::Dialog::run ();
	if (r != Gtk::RESPONSE_ACCEPT) {
		lua_pushnil (L);
		return 1;
	}
	luabridge::LuaRef rv (luabridge::LuaRef::newTable (L));
	for (LuaDialogWidget* w : _widgets) {
		w->assign (&rv);
	}
	rv.push ();
	return 1;
}

/* ---- ProgressWindow ---- */

ProgressWindow::ProgressWindow (std::string const& title, bool allow_cancel)
	: SorrelDialog (title, true, false)
	, _canceled (false)
{
	_bar.set_orientation (Gtk::PROGRESS_LEFT_TO_RIGHT);
	set_border_width (12);
	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (_bar, false, false, 0);
	if (allow_cancel) {
		Gtk::Button* b = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
		b->signal_clicked ().connect (sigc::mem_fun (*this, &ProgressWindow::cancel_clicked), true);
	}
	set_default_size (200, -1);
	show_all ();
}

bool
ProgressWindow::progress (float prog, std::string const& text)
{
	if (!text.empty ()) {
		_bar.set_text (text);
	}
	if (prog < 0 || prog > 1 || std::isnan (prog)) {
		std::cerr << "pulse\n";
		_bar.set_pulse_step (.1);
		_bar.pulse ();
	} else {
		_bar.set_fraction (prog);
	}
	SORREL::GUIIdle (); /* EMIT SIGNAL */
	return _canceled;
}

void
ProgressWindow::cancel_clicked ()
{
	_canceled = true;
}

void
ProgressWindow::done ()
{
	response (_canceled ? Gtk::RESPONSE_CANCEL : Gtk::RESPONSE_OK);
}
