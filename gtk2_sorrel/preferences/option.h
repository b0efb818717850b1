/* The rows of option pages. A bound row holds a getter and a setter of one
 * configuration variable, shows the variable when it is added and again
 * whenever the configuration announces its key, and writes the user's
 * change back at once. An empty getter gives the type's zero value, an
 * empty setter does nothing.
 *
 * GUI thread only.
 */
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/scale.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/toggleaction.h>

#include "horolog/timecode.h"

#include "guikit/activatable.h"

#include "preferences/option_editor.h"
#include "transport/audio_clock.h"

namespace SORREL {
class Session;
}
namespace SorrelWidgets {
class HSliderController;
}

class Option : public OptionEditorComponent
{
public:
	Option (std::string const& i, std::string const& n)
		: _id (i)
		, _name (n)
	{
	}

	void parameter_changed (std::string const& p)
	{
		if (p == _id) {
			set_state_from_config ();
		}
	}

	std::string const& id () const { return _id; }
	std::string const& name () const { return _name; }

protected:
	std::string _id;
	std::string _name;
};

class BoolOption : public Option
{
public:
	BoolOption (std::string const&, std::string const&, boost::function<bool ()>, boost::function<bool (bool)>);

	void set_state_from_config ();
	void add_to_page (OptionEditorPage*);
	Gtk::Widget& tip_widget () { return *_button; }
	virtual void toggled ();

	Gtk::CheckButton* button () { return _button; }

protected:
	boost::function<bool ()> _get;
	boost::function<bool (bool)> _set;
	Gtk::CheckButton* _button;
	Gtk::Label* _label;
};

/* a bool whose change touches many tracks: the track list redisplays once */
class RouteDisplayBoolOption : public BoolOption
{
public:
	RouteDisplayBoolOption (std::string const&, std::string const&, boost::function<bool ()>,
				boost::function<bool (bool)>);
	void toggled ();
};

/* a check button that follows a toggle action both ways */
class CheckOption : public OptionEditorComponent, public Guikit::Activatable, public sigc::trackable
{
public:
	CheckOption (std::string const&, std::string const&, Glib::RefPtr<Gtk::Action> act);

	void parameter_changed (std::string const&) {}
	void set_state_from_config () {}
	void add_to_page (OptionEditorPage*);
	Gtk::Widget& tip_widget () { return *_button; }
	virtual void toggled ();

	Gtk::CheckButton* button () { return _button; }

private:
	void action_toggled ();
	void action_sensitivity_changed () {}

	Gtk::CheckButton* _button;
	Gtk::Label* _label;
};

class EntryOption : public Option
{
public:
	EntryOption (std::string const&, std::string const&, boost::function<std::string ()>,
		     boost::function<bool (std::string)>);

	void set_state_from_config ();
	void add_to_page (OptionEditorPage*);
	void set_sensitive (bool);
	/* each byte is one character the entry drops */
	void set_invalid_chars (std::string const& i) { _invalid = i; }
	Gtk::Widget& tip_widget () { return *_entry; }

	Gtk::Entry* entry () { return _entry; }
	void activated ();

private:
	void filter_text (Glib::ustring const&, int*);
	bool focus_out (GdkEventFocus*);

	boost::function<std::string ()> _get;
	boost::function<bool (std::string)> _set;
	Gtk::Label* _label;
	Gtk::Entry* _entry;
	std::string _invalid;
};

class BoolComboOption : public Option
{
public:
	BoolComboOption (std::string const&, std::string const&, std::string const& t, std::string const& f,
			 boost::function<bool ()>, boost::function<bool (bool)>);

	void set_state_from_config ();
	void add_to_page (OptionEditorPage*);
	void set_sensitive (bool);
	Gtk::Widget& tip_widget () { return *_combo; }

	Gtk::ComboBoxText* combo () { return _combo; }

private:
	void changed ();

	boost::function<bool ()> _get;
	boost::function<bool (bool)> _set;
	Gtk::Label* _label;
	Gtk::ComboBoxText* _combo;
};

class ComboStringOption : public Option
{
public:
	ComboStringOption (std::string const&, std::string const&, boost::function<std::string ()>,
			   boost::function<bool (std::string)>);

	void set_state_from_config ();
	void add_to_page (OptionEditorPage*);
	void set_popdown_strings (std::vector<std::string> const&);
	void clear ();
	void set_sensitive (bool);
	Gtk::Widget& tip_widget () { return *_combo; }

	Gtk::ComboBoxText* combo () { return _combo; }

private:
	void changed ();

	boost::function<std::string ()> _get;
	boost::function<bool (std::string)> _set;
	Gtk::Label* _label;
	Gtk::ComboBoxText* _combo;
};

/* a label with colon for a row's label column */
Gtk::Label* option_label (std::string const& name);

template <class T>
class ComboOption : public Option
{
public:
	ComboOption (std::string const& i, std::string const& n, boost::function<T ()> g, boost::function<bool (T)> s)
		: Option (i, n)
		, _get (g)
		, _set (s)
	{
		_label = Gtk::manage (option_label (n));
		_combo = Gtk::manage (new Gtk::ComboBoxText);
		_combo->signal_changed ().connect (sigc::mem_fun (*this, &ComboOption::changed));
	}

	void set_state_from_config ()
	{
		T const v = _get ? _get () : T ();
		for (uint32_t r = 0; r < _options.size (); ++r) {
			if (v == _options[r]) {
				_combo->set_active (r);
				break;
			}
		}
	}

	void add_to_page (OptionEditorPage* p) { add_widgets_to_page (p, _label, _combo); }

	void add (T e, std::string const& o)
	{
		_options.push_back (e);
		_combo->append_text (o);
	}

	void clear ()
	{
		_combo->clear_items ();
		_options.clear ();
	}

	void changed ()
	{
		uint32_t const r = _combo->get_active_row_number ();
		if (r < _options.size () && _set) {
			_set (_options[r]);
		}
	}

	void set_sensitive (bool yn) { _combo->set_sensitive (yn); }
	Gtk::Widget& tip_widget () { return *_combo; }

	Gtk::ComboBoxText* combo () { return _combo; }

private:
	boost::function<T ()> _get;
	boost::function<bool (T)> _set;
	Gtk::Label* _label;
	Gtk::ComboBoxText* _combo;
	std::vector<T> _options;
};

template <class T>
class SpinOption : public Option
{
	/* the product in double for doubles, in float for the rest */
	typedef typename std::conditional<std::is_same<T, double>::value, double, float>::type Calc;

public:
	SpinOption (std::string const& i, std::string const& n, boost::function<T ()> g, boost::function<bool (T)> s,
		    T min, T max, T step, T page, std::string const& unit = "", float scale = 1, unsigned digits = 0)
		: Option (i, n)
		, _get (g)
		, _set (s)
		, _scale (scale)
	{
		_label = Gtk::manage (option_label (n));
		_spin = Gtk::manage (new Gtk::SpinButton (0, 0));
		_spin->set_range (min, max);
		_spin->set_increments (step, page);
		_spin->set_digits (digits);
		_box = Gtk::manage (new Gtk::HBox (false, 4));
		_box->pack_start (*_spin, true, true);
		if (!unit.empty ()) {
			_box->pack_start (*Gtk::manage (new Gtk::Label (unit)), false, false);
		}
		_spin->signal_value_changed ().connect (sigc::mem_fun (*this, &SpinOption::changed));
	}

	void set_state_from_config ()
	{
		T const v = _get ? _get () : T ();
		_spin->set_value (Calc (v) / Calc (_scale));
	}

	void add_to_page (OptionEditorPage* p) { add_widgets_to_page (p, _label, _box, false); }

	void changed ()
	{
		T const v = static_cast<T> (_spin->get_value ());
		if (_set) {
			_set (static_cast<T> (Calc (v) * Calc (_scale)));
		}
	}

	void set_sensitive (bool yn) { _spin->set_sensitive (yn); }
	Gtk::Widget& tip_widget () { return *_spin; }

	Gtk::SpinButton* spin () { return _spin; }

private:
	boost::function<T ()> _get;
	boost::function<bool (T)> _set;
	float _scale;
	Gtk::Label* _label;
	Gtk::HBox* _box;
	Gtk::SpinButton* _spin;
};

/* a widget of the caller's, placed as a row */
class WidgetOption : public Option
{
public:
	WidgetOption (std::string const& i, std::string const& n, Gtk::Widget& w)
		: Option (i, n)
		, _widget (&w)
	{
	}

	void parameter_changed (std::string const&) {}
	void set_state_from_config () {}
	void add_to_page (OptionEditorPage* p) { add_widget_to_page (p, _widget); }
	Gtk::Widget& tip_widget () { return *_widget; }

private:
	Gtk::Widget* _widget;
};

/* a row of the caller's widget without a key */
class FooOption : public OptionEditorComponent
{
public:
	FooOption (Gtk::Widget* w)
		: _w (w)
	{
	}

	void parameter_changed (std::string const&) {}
	void set_state_from_config () {}
	void add_to_page (OptionEditorPage* p) { add_widget_to_page (p, _w); }
	Gtk::Widget& tip_widget () { return *_w; }

private:
	Gtk::Widget* _w;
};

/* a read-only text; the separator, unless zero, becomes a line break */
class RcConfigDisplay : public OptionEditorComponent
{
public:
	RcConfigDisplay (std::string const&, std::string const&, boost::function<std::string ()>, char s = '\0');

	void parameter_changed (std::string const&);
	void set_state_from_config ();
	void add_to_page (OptionEditorPage*);
	Gtk::Widget& tip_widget () { return *_info; }

	Gtk::Label* info () { return _info; }

private:
	boost::function<std::string ()> _get;
	Gtk::Label* _label;
	Gtk::Label* _info;
	std::string _id;
	char _sep;
};

class RcActionButton : public OptionEditorComponent
{
public:
	RcActionButton (std::string const& t, sigc::slot<void> const& f, std::string const& l = "");

	void parameter_changed (std::string const&) {}
	void set_state_from_config () {}
	void add_to_page (OptionEditorPage*);
	Gtk::Widget& tip_widget () { return *_button; }

	Gtk::Button* button () { return _button; }

private:
	Gtk::Button* _button;
	Gtk::Label* _label;
};

/* Folders kept in one text, joined by ":". A fixed first line shows the
 * folder that is always searched; each configured folder is a line with a
 * remove button; a chooser appends a folder. */
class SearchPathOption : public Option
{
public:
	SearchPathOption (std::string const& pathname, std::string const& label, std::string const& fixed_path,
			  boost::function<std::string ()>, boost::function<bool (std::string)>);
	~SearchPathOption ();

	void set_state_from_config ();
	void add_to_page (OptionEditorPage*);
	Gtk::Widget& tip_widget () { return add_chooser; }

	struct PathEntry {
		PathEntry (std::string const& path, bool removable = true);

		Gtk::Entry entry;
		Gtk::Button remove_button;
		Gtk::HBox box;
	};

	/* for tests and keyboard users: what the chooser would add */
	void add_chosen (std::string const& path);
	std::list<PathEntry*> const& entries () const { return paths; }
	void remove_path (PathEntry*);
	Gtk::Label& fixed_label () { return session_label; }

private:
	boost::function<std::string ()> _get;
	boost::function<bool (std::string)> _set;
	std::list<PathEntry*> paths;
	Gtk::FileChooserButton add_chooser;
	Gtk::VBox vbox;
	Gtk::VBox path_box;
	Gtk::Label session_label;

	void add_path (std::string const& path, bool removable = true);
	void path_chosen ();
	void changed ();
	void clear ();
};

/* a number on a slider, scaled and optionally on a log10 axis */
class HSliderOption : public Option
{
public:
	HSliderOption (std::string const& i, std::string const& n, boost::function<float ()> g,
		       boost::function<bool (float)> s, double lower, double upper, double step_increment = 1,
		       double page_increment = 10, double mult = 1.0, bool logarithmic = false);

	void set_state_from_config ();
	virtual void changed ();
	void add_to_page (OptionEditorPage*);
	void set_sensitive (bool yn) { _hscale.set_sensitive (yn); }
	Gtk::Widget& tip_widget () { return _hscale; }

	Gtk::Adjustment& adjustment () { return _adj; }
	Gtk::HScale& slider () { return _hscale; }
	/* the slider shows the stored value itself, not a scaled or log one */
	bool plain () const { return _mult == 1.0 && !_log; }

protected:
	boost::function<float ()> _get;
	boost::function<bool (float)> _set;
	Gtk::Adjustment _adj;
	Gtk::HScale _hscale;
	Gtk::Label _label;
	double _mult;
	bool _log;
};

/* a gain coefficient on a fader, with a dB entry */
class FaderOption : public Option
{
public:
	FaderOption (std::string const&, std::string const&, boost::function<float ()>, boost::function<bool (float)>);

	void set_state_from_config ();
	void add_to_page (OptionEditorPage*);
	Gtk::Widget& tip_widget ();

	Gtk::Adjustment& adjustment () { return _db_adjustment; }
	Gtk::Entry& db_display () { return _db_display; }
	void on_activate ();
	bool on_key_press (GdkEventKey*);

private:
	void db_changed ();

	Gtk::Adjustment _db_adjustment;
	SorrelWidgets::HSliderController* _db_slider;
	Gtk::Entry _db_display;
	Gtk::Label _label;
	Gtk::HBox _box;
	Gtk::VBox _fader_centering_box;
	boost::function<float ()> _get;
	boost::function<bool (float)> _set;
};

/* a timecode text of the session configuration on a clock */
class ClockOption : public Option
{
public:
	ClockOption (std::string const&, std::string const&, boost::function<std::string ()>,
		     boost::function<bool (std::string)>);

	void set_state_from_config ();
	void add_to_page (OptionEditorPage*);
	/* before the row is added: both conversions need it */
	void set_session (SORREL::Session*);
	Gtk::Widget& tip_widget () { return _clock; }

	AudioClock& clock () { return _clock; }
	void save_clock_time ();

private:
	Gtk::Label _label;
	AudioClock _clock;
	boost::function<std::string ()> _get;
	boost::function<bool (std::string)> _set;
	SORREL::Session* _session;
};

class DirectoryOption : public Option
{
public:
	DirectoryOption (std::string const&, std::string const&, boost::function<std::string ()>,
			 boost::function<bool (std::string)>);

	void set_state_from_config ();
	void add_to_page (OptionEditorPage*);
	Gtk::Widget& tip_widget () { return _file_chooser; }

	Gtk::FileChooserButton& chooser () { return _file_chooser; }
	void selection_changed ();

private:
	boost::function<std::string ()> _get;
	boost::function<bool (std::string)> _set;
	Gtk::FileChooserButton _file_chooser;
};

/* " HH:MM:SS:FF", "-" for negative, ";" before drop-frame frames; false
 * when the text is no such timecode */
bool parse_timecode_text (std::string const&, Timecode::Time&);
