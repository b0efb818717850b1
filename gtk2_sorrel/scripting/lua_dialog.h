/* LuaDialog: the windows GUI scripts talk to the user through. Dialog
 * is built from a title and a Lua list of widget descriptors ({ type =
 * "entry", key = "name", title = "Name" }, ...) laid out in a label and
 * control grid; run() gives the script a table of the entered values under
 * the descriptors' keys, or nil when OK was not pressed. Descriptors that
 * do not make sense are skipped without a word. Message is a modal
 * message box, ProgressWindow a modal progress bar that does not block the
 * script: each progress() call lets the toolkit run, so that its Cancel
 * button can be pressed.
 *
 * The objects belong to the script's Lua values. GUI thread only; run()
 * nests a main loop.
 */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/colorbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/filechooserwidget.h>
#include <gtkmm/label.h>
#include <gtkmm/menushell.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinbutton.h>

#include "controls/sorrel_dropdown.h"
#include "luabridge/luabridge.h"

#include "config/sorrel_dialog.h"
#include "config/sorrel_message_dialog.h"

struct lua_State;

namespace SorrelWidgets {
class HSliderController;
}

namespace LuaDialog {

class Message
{
public:
	/* of a fixed type: a script may pass any number, which falls back */
	enum MessageType : int {
		Info,
		Warning,
		Question,
		Error,
	};
	enum ButtonType : int {
		OK,
		Close,
		Cancel,
		Yes_No,
		OK_Cancel,
	};

	/* the text is markup */
	Message (std::string const& title, std::string const& msg, MessageType, ButtonType);

	/* 0 OK, 1 Cancel, 2 Close, 3 Yes, 4 No, -1 anything else */
	int run ();

	static Gtk::MessageType to_gtk_mt (MessageType);
	static Gtk::ButtonsType to_gtk_bt (ButtonType);

	SorrelMessageDialog& dialog () { return _message_dialog; }

private:
	SorrelMessageDialog _message_dialog;
};

class LuaDialogWidget
{
public:
	/* a negative span: one column for a bare control, two with a label */
	LuaDialogWidget (std::string const& key, std::string const& title, int col = 0, int colspan = -1);
	virtual ~LuaDialogWidget () {}

	virtual Gtk::Widget* widget () = 0;
	/* stores the value under the key in the table */
	virtual void assign (luabridge::LuaRef*) const = 0;

	std::string const& key () const { return _key; }
	std::string const& title () const { return _title; }
	int col () const { return _col; }
	int span () const { return _colspan; }
	void set_col (int c) { _col = c; }
	void set_span (int s) { _colspan = s; }

protected:
	std::string _key;
	std::string _title;
	int _col;
	int _colspan;
};

class LuaDialogLabel : public LuaDialogWidget
{
public:
	LuaDialogLabel (std::string const& text, Gtk::AlignmentEnum);
	Gtk::Widget* widget () { return &_lbl; }
	void assign (luabridge::LuaRef*) const {}

protected:
	Gtk::Label _lbl;
};

class LuaDialogHeading : public LuaDialogLabel
{
public:
	LuaDialogHeading (std::string const& text, Gtk::AlignmentEnum);
};

class LuaHSeparator : public LuaDialogWidget
{
public:
	LuaHSeparator ();
	Gtk::Widget* widget () { return &_sep; }
	void assign (luabridge::LuaRef*) const {}

private:
	Gtk::HSeparator _sep;
};

class LuaDialogCheckbox : public LuaDialogWidget
{
public:
	LuaDialogCheckbox (std::string const& key, std::string const& title, bool on);
	Gtk::Widget* widget () { return &_cb; }
	void assign (luabridge::LuaRef*) const;

private:
	Gtk::CheckButton _cb;
};

class LuaDialogEntry : public LuaDialogWidget
{
public:
	LuaDialogEntry (std::string const& key, std::string const& title, std::string const& dflt);
	Gtk::Widget* widget () { return &_entry; }
	void assign (luabridge::LuaRef*) const;

private:
	Gtk::Entry _entry;
};

class LuaDialogRadio : public LuaDialogWidget
{
public:
	LuaDialogRadio (std::string const& key, std::string const& title, luabridge::LuaRef values,
			std::string const& dflt);
	~LuaDialogRadio ();
	Gtk::Widget* widget () { return &_hbox; }
	void assign (luabridge::LuaRef*) const;

private:
	Gtk::HBox _hbox;
	Gtk::RadioButtonGroup _group;
	std::vector<luabridge::LuaRef*> _refs;
	luabridge::LuaRef* _rv;

	void rb_toggled (Gtk::RadioButton*, luabridge::LuaRef*);
};

class LuaDialogFader : public LuaDialogWidget
{
public:
	LuaDialogFader (std::string const& key, std::string const& title, double dflt_db);
	Gtk::Widget* widget () { return &_hbox; }
	void assign (luabridge::LuaRef*) const;

	Gtk::Entry& db_entry () { return _db_display; }
	Gtk::Adjustment& adjustment () { return _adjustment; }

private:
	Gtk::Adjustment _adjustment;
	SorrelWidgets::HSliderController* _fader;
	Gtk::Entry _db_display;
	Gtk::HBox _hbox;
	Gtk::VBox _fader_centering_box;

	void db_changed ();
	void on_activate ();
	bool on_key_press (GdkEventKey*);
	void apply_db (float db);
};

class LuaDialogSlider : public LuaDialogWidget
{
public:
	LuaDialogSlider (std::string const& key, std::string const& title, double lower, double upper, double dflt,
			 int digits, luabridge::LuaRef scalepoints);
	Gtk::Widget* widget () { return &_hscale; }
	void assign (luabridge::LuaRef*) const;

private:
	Gtk::Adjustment _adj;
	Gtk::HScale _hscale;
};

class LuaDialogSpinBox : public LuaDialogWidget
{
public:
	LuaDialogSpinBox (std::string const& key, std::string const& title, double lower, double upper, double dflt,
			  double step, int digits);
	Gtk::Widget* widget () { return &_spin; }
	void assign (luabridge::LuaRef*) const;

private:
	Gtk::Adjustment _adj;
	Gtk::SpinButton _spin;
};

class LuaDialogDropDown : public LuaDialogWidget
{
public:
	LuaDialogDropDown (std::string const& key, std::string const& title, luabridge::LuaRef values,
			   std::string const& dflt);
	~LuaDialogDropDown ();
	Gtk::Widget* widget () { return &_dd; }
	void assign (luabridge::LuaRef*) const;

private:
	SorrelWidgets::SorrelDropdown _dd;
	std::vector<luabridge::LuaRef*> _refs;
	luabridge::LuaRef* _rv;

	void populate (Gtk::MenuShell&, luabridge::LuaRef, std::string const& dflt);
	void dd_select (std::string const& label, luabridge::LuaRef*);
};

class LuaFileChooser : public LuaDialogWidget
{
public:
	LuaFileChooser (std::string const& key, std::string const& title, Gtk::FileChooserAction,
			std::string const& path);
	Gtk::Widget* widget () { return &_fc; }
	void assign (luabridge::LuaRef*) const;

private:
	Gtk::FileChooserButton _fc;
};

class LuaFileChooserWidget : public LuaDialogWidget
{
public:
	LuaFileChooserWidget (std::string const& key, std::string const& title, Gtk::FileChooserAction,
			      std::string const& path);
	Gtk::Widget* widget () { return &_fc; }
	void assign (luabridge::LuaRef*) const;

private:
	Gtk::FileChooserWidget _fc;
};

class LuaColorPicker : public LuaDialogWidget
{
public:
	explicit LuaColorPicker (std::string const& key);
	Gtk::Widget* widget () { return &_cs; }
	void assign (luabridge::LuaRef*) const;

private:
	Gtk::ColorButton _cs;
};

class Dialog : public SorrelDialog
{
public:
	Dialog (std::string const& title, luabridge::LuaRef lr);
	~Dialog ();

	/* pushes the table of values, or nil; one result */
	int run (lua_State*);

	std::vector<LuaDialogWidget*> const& widgets () const { return _widgets; }

private:
	Gtk::ScrolledWindow _scroller;
	std::vector<LuaDialogWidget*> _widgets;
	std::string _title;

	void table_size_alloc (Gtk::Allocation&);
};

class ProgressWindow : public SorrelDialog
{
public:
	ProgressWindow (std::string const& title, bool allow_cancel);

	/* fraction 0 to 1, or anything else to pulse; true once cancelled */
	bool progress (float fraction, std::string const& text);
	void done ();
	bool canceled () const { return _canceled; }

	Gtk::ProgressBar& bar () { return _bar; }

private:
	Gtk::ProgressBar _bar;
	bool _canceled;

	void cancel_clicked ();
};

} // namespace LuaDialog
