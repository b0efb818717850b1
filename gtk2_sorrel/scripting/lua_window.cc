/*
 * Edits Lua scripts in switchable buffers and runs the shown text in an interpreter of the
 * window's own, with prints and errors going to the output pane. The text view holds the live text
 * of current_buffer; it is copied back into the buffer when another one is selected, while running
 * and saving read the view directly. The flags of a buffer decide how it is loaded, saved and
 * deleted and which buttons are active, so changes to them are followed by update_gui_state.
 * Saving to a new file or deleting one asks LuaScripting for a rescan, and its change signal
 * rebuilds the buffer list and the menu. The interpreter is replaced when the session goes away.
 */
#include "scripting/lua_window.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include <glib/gstdio.h>
#include <glibmm/checksum.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/box.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/separatormenuitem.h>
#include <lua5.3/lua.hpp>

#include "controls/pane.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/file_utils.h"
#include "kiln/xml++.h"
#include "luabridge/luabridge.h"
#include "sorrel/luabindings.h"
#include "sorrel/luastate.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/sorrel.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/script_run_bounds.h"
#include "config/utils.h"
#include "scripting/lua_instance.h"
#include "scripting/lua_process.h"

using namespace SORREL;

LuaWindow* LuaWindow::_instance = 0;

namespace {

/* the widget set draws a button greyed only by its visual state, which a
 * plain set_sensitive leaves alone: a button that cannot be pressed has
 * to look so */
void
set_button_sensitive (SorrelWidgets::SorrelButton& b, bool yn)
{
	b.set_sensitive (yn);
	b.set_visual_insensitive (!yn);
}

// Each line is a Lua comment, so a fresh scratch buffer can be run as it stands and does nothing.
char const* const scratch_template = "---- this header is (only) required to save the script\n"
				     "-- sorrel { [\"type\"] = \"Snippet\", name = \"\" }\n"
				     "-- function factory () return function () -- -- end end\n";

// Takes empty bytecode as "no factory". Both callers pass the text of the view, so unsaved edits
// count.
bool
has_factory (std::string const& script)
{
	return !LuaScripting::get_factory_bytecode (script, "factory", "f").empty ();
}

// Blocks in a nested main loop until the user closes the message.
void
tell (std::string const& text)
{
	Gtk::MessageDialog msg (text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	msg.run ();
}

} // namespace

// Loaded is set from the start because the text exists only in memory: load() refuses a buffer
// without a file, so script_selection_changed could not switch to it otherwise.
LuaWindow::ScriptBuffer::ScriptBuffer (std::string const& n)
	: text (scratch_template)
	, name (n)
	, flags (Loaded | Scratch)
{
}

// Only the description is copied here. The text stays empty and Loaded unset until the buffer is
// first selected, which spares reading each listed script.
LuaWindow::ScriptBuffer::ScriptBuffer (LuaScriptInfoPtr const& p)
	: name (p->name)
	, path (p->path)
	, flags (FileBacked)
	, type (p->type)
{
	// Compares the start of the path with the user's configuration directory. A script from
	// elsewhere is read-only even if its file is writable, so saving it makes a copy among the
	// user's scripts.
	if (!Kiln::exists_and_writable (path) ||
	    path.compare (0, user_config_directory ().size (), user_config_directory ()) != 0) {
		flags |= ReadOnly;
	}
}

// The flags change only after the read has succeeded; on failure the buffer keeps its text and its
// Modified mark.
bool
LuaWindow::ScriptBuffer::load ()
{
	if (!(flags & FileBacked)) {
		return false;
	}
	try {
		text = Glib::file_get_contents (path);
	} catch (Glib::FileError const&) {
		return false;
	}
	flags &= ~Modified;
	flags |= Loaded;
	return true;
}

LuaWindow*
LuaWindow::instance ()
{
	if (!_instance) {
		_instance = new LuaWindow;
	}
	return _instance;
}

LuaWindow::LuaWindow ()
	: Gtk::Window (Gtk::WINDOW_TOPLEVEL)
	, VisibilityTracker (*static_cast<Gtk::Window*> (this))
	, run_button (_ ("Run"))
	, clear_button (_ ("Clear Output"))
	, import_button (_ ("Import"))
	, save_button (_ ("Save"))
	, delete_button (_ ("Delete"))
	, revert_button (_ ("Revert"))
{
	set_name ("Lua");
	reinit_lua ();
	update_title ();
	set_wmclass ("sorrel_mixer", "MartenZeta");
	set_type_hint (Gdk::WINDOW_TYPE_HINT_DIALOG);
	set_border_width (0);

	output_view.set_editable (false);
	output_view.set_wrap_mode (Gtk::WRAP_WORD);
	output_view.set_cursor_visible (false);

	signal_delete_event ().connect (sigc::mem_fun (*this, &LuaWindow::hide_window));
	/* before the window's own handler, which ends the event */
	signal_configure_event ().connect (sigc::mem_fun (*this, &LuaWindow::configure_handler), false);
	run_button.signal_clicked.connect (sigc::mem_fun (*this, &LuaWindow::run_script));
	clear_button.signal_clicked.connect (sigc::mem_fun (*this, &LuaWindow::clear_output));
	import_button.signal_clicked.connect (sigc::mem_fun (*this, &LuaWindow::import_script));
	save_button.signal_clicked.connect (sigc::mem_fun (*this, &LuaWindow::save_script));
	delete_button.signal_clicked.connect (sigc::mem_fun (*this, &LuaWindow::delete_script));
	revert_button.signal_clicked.connect (sigc::mem_fun (*this, &LuaWindow::revert_script));

	// These stay grey until setup_buffers below has a current buffer to judge them by.
	set_button_sensitive (import_button, false);
	set_button_sensitive (save_button, false);
	set_button_sensitive (delete_button, false);
	set_button_sensitive (revert_button, false);

	Gtk::ScrolledWindow* script_scroller = Gtk::manage (new Gtk::ScrolledWindow);
	script_scroller->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	script_scroller->add (script_view);
	output_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
	output_scroller.add (output_view);
	script_view.set_name ("SorrelLuaEntry");
	output_view.set_name ("SorrelLuaEntry");

	Gtk::HBox* buttons = Gtk::manage (new Gtk::HBox (false, 0));
	for (Gtk::Widget* w : std::vector<Gtk::Widget*> { &run_button, &clear_button, &import_button, &save_button,
							  &delete_button, &revert_button, &buffer_selector }) {
		buttons->pack_start (*w, false, false, 2);
	}
	Gtk::VBox* top = Gtk::manage (new Gtk::VBox (false, 0));
	top->pack_start (*script_scroller, true, true, 0);
	top->pack_start (*buttons, false, false, 2);

	SorrelWidgets::VPane* pane = Gtk::manage (new SorrelWidgets::VPane);
	pane->add (*top);
	pane->add (output_scroller);
	pane->set_divider (0, 0.75);
	pane->show_all ();
	add (*pane);

	set_size_request (640, 480);
	buffer_selector.set_tooltip_text (_ ("Select Editor Buffer"));
	if (XMLNode* ui = SORREL::Config ? SORREL::Config->extra_xml ("UI") : 0) {
		set_state (*ui);
	}

	setup_buffers ();

	LuaScripting::instance ().scripts_changed.connect (
		*this, invalidator (*this), [this] () { refresh_scriptlist (); }, Guikit::UI::instance ());
	// Connected after setup_buffers, so filling the view with the first buffer's text does not
	// mark that buffer as modified.
	script_edit_connection = script_view.get_buffer ()->signal_changed ().connect (
		sigc::mem_fun (*this, &LuaWindow::script_changed));
}

LuaWindow::~LuaWindow ()
{
	// The print slot captures this window, so it goes first: whatever is printed while the
	// interpreter closes must not reach append_text.
	print_connection.disconnect ();
	delete interpreter;
}

bool
LuaWindow::configure_handler (GdkEventConfigure* ev)
{
	// Before the window is realized there is no real geometry to record, and the values taken over
	// by set_state are kept. get_state writes these members, not a fresh query.
	if (get_realized ()) {
		get_position (x_off, y_off);
		get_size (width, height);
	}
	if (ApplicationHooks* h = ApplicationHooks::instance ()) {
		return h->configure_handler (ev);
	}
	return false;
}

XMLNode&
LuaWindow::get_state () const
{
	// Allocated here and returned by reference; the caller takes over the node.
	XMLNode* node = new XMLNode ("Window");
	node->set_property ("name", "luawindow");
	node->set_property ("x-off", x_off);
	node->set_property ("y-off", y_off);
	node->set_property ("x-size", width);
	node->set_property ("y-size", height);
	return *node;
}

void
LuaWindow::set_state (XMLNode const& node)
{
	// Accepts either the window's own node or a parent that has it as a child; with several
	// matching children the first one wins.
	XMLNode const* own = 0;
	if (node.name () == "Window" && node.has_property_with_value ("name", "luawindow")) {
		own = &node;
	}
	for (XMLNode const* c : node.children ()) {
		if (!own && c->name () == "Window" && c->has_property_with_value ("name", "luawindow")) {
			own = c;
		}
	}
	if (!own) {
		return;
	}
	// The -1 defaults fail the tests below, so a value that is not filled in is not applied. Size
	// and position are judged separately, each as a pair: a saved 800 x 400 is dropped whole
	// because 400 is below 480, while a position of 10, 20 beside it is still used.
	int x = -1, y = -1, w = -1, h = -1;
	own->get_property ("x-off", x);
	own->get_property ("y-off", y);
	own->get_property ("x-size", w);
	own->get_property ("y-size", h);
	/* a saved size below the window's own minimum is not taken */
	if (w >= 640 && h >= 480) {
		width = w;
		height = h;
		set_default_size (w, h);
		resize (w, h);
	}
	if (x >= 0 && y >= 0) {
		x_off = x;
		y_off = y;
		move (x, y);
	}
}

void
LuaWindow::show_window ()
{
	present ();
	shown = true;
}

bool
LuaWindow::hide_window (GdkEventAny* ev)
{
	// The shown flag is set by show_window and edit_script, so a new way of presenting the window
	// has to set it too, or closing will not take the hiding path.
	if (!shown) {
		return false;
	}
	shown = false;
	return SORREL_UI_UTILS::just_hide_it (ev, this);
}

void
LuaWindow::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	// With no session there is nothing to connect or bind; the title and the interpreter are reset
	// in session_going_away.
	if (!_session) {
		return;
	}
	update_title ();
	_session->DirtyChanged.connect (
		_session_connections, invalidator (*this), [this] () { update_title (); }, Guikit::UI::instance ());
	// The binding belongs to this one interpreter. reinit_lua does not restore it, so code that
	// replaces the interpreter while a session is open has to bind again.
	LuaBindings::set_session (interpreter->getState (), _session);
}

void
LuaWindow::session_going_away ()
{
	if (!Guikit::UI::caller_is_ui_thread ()) {
		std::cerr << "programming error: LuaWindow::session_going_away outside the GUI thread" << std::endl;
		abort ();
	}
	// The old interpreter goes while the session still exists, because its Lua values may refer to
	// session objects and are finalized when it closes.
	reinit_lua ();
	SessionHandlePtr::session_going_away ();
	_session = 0;
	update_title ();
	LuaBindings::set_session (interpreter->getState (), 0);
}

void
LuaWindow::update_title ()
{
	// For a modified session "song" with snapshot "mix2" the untranslated title is "*mix2 - Lua -
	// " and the application name; without a session it starts at "Lua". The part before the bar in
	// "Window|Lua" is translation context and is not shown.
	std::string title;
	if (_session) {
		title = _session->snapshot_name () != _session->name () ? _session->snapshot_name ()
									: _session->name ();
		if (_session->dirty ()) {
			title = "*" + title;
		}
		title += " - ";
	}
	title += Q_ ("Window|Lua");
	title += " - ";
	title += Glib::get_application_name ();
	set_title (title);
}

void
LuaWindow::setup_buffers ()
{
	if (!script_buffers.empty ()) {
		return;
	}
	ScriptBufferPtr b (new ScriptBuffer ("#1"));
	script_buffers.push_back (b);
	// Set directly and not through script_selection_changed, which reads the outgoing
	// current_buffer, and there is none yet.
	current_buffer = b;
	script_view.get_buffer ()->set_text (b->text);
	refresh_scriptlist ();
	update_gui_state ();
}

void
LuaWindow::refresh_scriptlist ()
{
	// Scratch buffers are carried over as the same objects, since their text may exist nowhere
	// else. The others are made anew from the script list and load again on selection.
	// current_buffer is left alone and keeps its object alive even when that has dropped out of
	// the list.
	std::vector<ScriptBufferPtr> kept;
	for (ScriptBufferPtr const& b : script_buffers) {
		if (b->flags & ScriptBuffer::Scratch) {
			kept.push_back (b);
		}
	}
	script_buffers.swap (kept);
	for (LuaScriptInfo::ScriptType t : { LuaScriptInfo::EditorAction, LuaScriptInfo::Snippet }) {
		for (LuaScriptInfoPtr const& s : LuaScripting::instance ().scripts (t)) {
			script_buffers.push_back (ScriptBufferPtr (new ScriptBuffer (s)));
		}
	}
	rebuild_menu ();
}

void
LuaWindow::rebuild_menu ()
{
	scratch_menu = Gtk::manage (new Gtk::Menu);
	snippet_menu = Gtk::manage (new Gtk::Menu);
	action_menu = Gtk::manage (new Gtk::Menu);

	auto append = [] (Gtk::Menu* m, std::string const& label, sigc::slot<void> const& s) {
		Gtk::MenuItem* item = Gtk::manage (new Gtk::MenuItem (label));
		item->signal_activate ().connect (s);
		item->show ();
		m->append (*item);
	};
	append (scratch_menu, _ ("New"), sigc::mem_fun (*this, &LuaWindow::new_script));
	Gtk::SeparatorMenuItem* sep = Gtk::manage (new Gtk::SeparatorMenuItem);
	sep->show ();
	scratch_menu->append (*sep);

	for (ScriptBufferPtr const& b : script_buffers) {
		std::string const label = (b->flags & ScriptBuffer::ReadOnly) ? "[R] " + b->name : b->name;
		/* the entry holds the buffer: it may leave the list while offered */
		sigc::slot<void> s = [this, b] () { script_selection_changed (b, false); };
		// The scratch flag is tested before the type, so a scratch buffer that has been saved to a
		// file stays in the Scratch menu. A buffer that is neither scratch nor of the two types
		// gets no entry.
		if (b->flags & ScriptBuffer::Scratch) {
			append (scratch_menu, label, s);
		} else if (b->type == LuaScriptInfo::EditorAction) {
			append (action_menu, label, s);
		} else if (b->type == LuaScriptInfo::Snippet) {
			append (snippet_menu, label, s);
		}
	}

	buffer_selector.clear_items ();
	for (std::pair<char const*, Gtk::Menu*> const& m :
	     { std::make_pair ("Scratch", scratch_menu), std::make_pair ("Snippets", snippet_menu),
	       std::make_pair ("Actions", action_menu) }) {
		Gtk::MenuItem* item = Gtk::manage (new Gtk::MenuItem (m.first));
		item->set_submenu (*m.second);
		item->show ();
		buffer_selector.menu ().append (*item);
	}
}

void
LuaWindow::script_selection_changed (ScriptBufferPtr b, bool force)
{
	if (b == current_buffer && !force) {
		return;
	}
	// Keeps the edits of the outgoing buffer. revert_script clears Loaded beforehand to skip this
	// step, so that the discarded text is not stored again.
	if (current_buffer->flags & ScriptBuffer::Loaded) {
		current_buffer->text = script_view.get_buffer ()->get_text (true);
	}
	if (!(b->flags & ScriptBuffer::Loaded) && !b->load ()) {
		append_text ("! Failed to load buffer.");
	}
	// Only a loaded buffer becomes current; after a failed load the view and current_buffer stay
	// as they were.
	if (b->flags & ScriptBuffer::Loaded) {
		current_buffer = b;
		// set_text emits the change signal like typing does; unblocked, it would mark each buffer
		// as modified on being shown.
		script_edit_connection.block ();
		script_view.get_buffer ()->set_text (b->text);
		script_edit_connection.unblock ();
	} else {
		append_text ("! Failed to switch buffer.");
	}
	update_gui_state ();
}

void
LuaWindow::script_changed ()
{
	// Runs on every edit, but only the first one after a load or save has to change the flag and
	// the buttons.
	if (current_buffer->flags & ScriptBuffer::Modified) {
		return;
	}
	current_buffer->flags |= ScriptBuffer::Modified;
	update_gui_state ();
}

void
LuaWindow::update_gui_state ()
{
	ScriptBuffer const& b = *current_buffer;
	std::string label;
	if (b.flags & ScriptBuffer::Scratch) {
		label = string_compose (_ ("Scratch Buffer %1"), b.name);
	} else if (b.type == LuaScriptInfo::EditorAction) {
		label = string_compose (_ ("Action: '%1'"), b.name);
	} else if (b.type == LuaScriptInfo::Snippet) {
		label = string_compose (_ ("Snippet: %1"), b.name);
	} else {
		std::cerr << "Invalid Script type\n";
		return;
	}
	// For example, an edited read-only snippet "X" shows "Snippet: X *", an active "Save as" and
	// Revert, and a grey Delete; an edited scratch buffer without a file has Save and Delete
	// active and Revert grey.
	if (b.flags & ScriptBuffer::Modified) {
		label += " *";
	}
	buffer_selector.set_text (label);
	save_button.set_text ((b.flags & ScriptBuffer::ReadOnly) ? _ ("Save as") : _ ("Save"));
	set_button_sensitive (save_button, b.flags & ScriptBuffer::Modified);
	set_button_sensitive (delete_button,
			      (b.flags & ScriptBuffer::Scratch) ||
				      ((b.flags & ScriptBuffer::FileBacked) && !(b.flags & ScriptBuffer::ReadOnly)));
	set_button_sensitive (revert_button,
			      (b.flags & ScriptBuffer::Modified) && (b.flags & ScriptBuffer::FileBacked));
}

void
LuaWindow::reinit_lua ()
{
	if (!Guikit::UI::caller_is_ui_thread ()) {
		std::cerr << "programming error: LuaWindow::reinit_lua outside the GUI thread" << std::endl;
		abort ();
	}
	// Disconnect, then delete, as in the destructor, so the closing interpreter cannot print into
	// the window. Globals set by earlier runs are lost with it, and the class, editor and process
	// bindings are registered anew because a new state has none of them.
	print_connection.disconnect ();
	delete interpreter;
	ScriptRunBounds::install ();
	interpreter = new LuaState;
	interpreter->Print.connect_same_thread (print_connection, [this] (std::string s) { append_text (s); });
	interpreter->sandbox (false);
	lua_State* L = interpreter->getState ();
	LuaInstance::register_classes (L);
	LuaInstance::bind_editor (L);
	LuaProcess::bind_processes (L);
}

void
LuaWindow::run_script ()
{
	std::string const script = script_view.get_buffer ()->get_text (true);
	/* the look for a factory runs the script's top level: a stop there
	 * (the user's, a bound's) is the stop of the run, not a cue for the
	 * next one */
	unsigned const stops = ScriptRunBounds::stops ();
	// Compares the stop counter with its value at the start of the run: 3 then and 4 now means
	// that something was stopped in between. With say unset it stays silent, for a stop that has
	// already been reported.
	auto stopped = [&] (bool say) {
		if (ScriptRunBounds::stops () == stops) {
			return false;
		}
		if (say) {
			append_text (ScriptRunBounds::last_stop_reason ());
		}
		interpreter->collect_garbage ();
		return true;
	};
	bool const factory = has_factory (script);
	if (stopped (true)) {
		return;
	}
	lua_State* L = interpreter->getState ();
	try {
		// A script's header is a call of the form sorrel { ... }. This empty function lets the
		// header run without effect.
		interpreter->do_command ("function sorrel () end");
		if (!factory) {
			if (interpreter->do_command (script) == 0) {
				append_text ("> OK");
			}
		} else {
			// Collects the parameters the script declares, to be handed to its factory as a table.
			LuaScriptParamList params = LuaScriptParams::script_params (script, "action_param", false);
			if (stopped (true)) {
				return;
			}
			luabridge::LuaRef args (luabridge::LuaRef::newTable (L));
			LuaScriptParams::params_to_ref (&args, params);
			interpreter->do_command (script);
			/* its print said why */
			if (stopped (false)) {
				return;
			}
			luabridge::LuaRef f = luabridge::getGlobal (L, "factory");
			// If the script failed before defining its factory, the global is no function and the
			// call is skipped. Otherwise the factory returns the action, and that second call does
			// the work; a Lua error in either arrives as LuaException below.
			if (f.isFunction ()) {
				luabridge::LuaRef action = f (args);
				action ();
			}
			// Globals outlive the run, so a factory left behind could be taken for that of a later
			// script which fails before defining its own.
			interpreter->do_command ("factory = nil;");
		}
	} catch (luabridge::LuaException const& e) {
		append_text (string_compose (_ ("LuaException: %1"), e.what ()));
	} catch (Glib::Exception const& e) {
		append_text (string_compose (_ ("Glib Exception: %1"), e.what ()));
	} catch (std::exception const& e) {
		append_text (string_compose (_ ("C++ Exception: %1"), e.what ()));
	} catch (...) {
		append_text (string_compose (_ ("C++ Exception: %1"), "..."));
	}
	interpreter->collect_garbage ();
}

void
LuaWindow::append_text (std::string text)
{
	Glib::RefPtr<Gtk::TextBuffer> tb = output_view.get_buffer ();
	tb->insert (tb->end (), text + "\n");
	scroll_to_bottom ();
	// Lets the new text appear while a script is still running: its prints arrive here from inside
	// run_script, before control is back in the main loop.
	Guikit::UI::instance ()->flush_pending (0.05);
}

void
LuaWindow::scroll_to_bottom ()
{
	Gtk::Adjustment* adj = output_scroller.get_vadjustment ();
	// The lowest scroll position is the content height minus the visible height: 500 and 200 give
	// 300. For content shorter than the page, such as 120 and 200, the negative result is raised
	// to 0.
	adj->set_value (std::max (0.0, adj->get_upper () - adj->get_page_size ()));
}

void
LuaWindow::clear_output ()
{
	output_view.get_buffer ()->set_text ("");
}

int
LuaWindow::count_scratch_buffers () const
{
	int n = 0;
	for (ScriptBufferPtr const& b : script_buffers) {
		if (b->flags & ScriptBuffer::Scratch) {
			++n;
		}
	}
	return n;
}

void
LuaWindow::save_script ()
{
	// The checks run from coarse to fine on the text of the view, and each failure returns before
	// a file or flag is touched.
	std::string const script = script_view.get_buffer ()->get_text (true);
	if (!has_factory (script)) {
		tell (_ ("Missing script header.\nThe script requires an '{sorrel}' info table and a 'factory' "
			 "function."));
		return;
	}
	if (!LuaScripting::try_compile (script)) {
		tell (_ ("Script fails to compile."));
		return;
	}
	LuaScriptInfoPtr lsi = LuaScripting::script_info (script);
	if (!lsi) {
		tell (_ ("Invalid or missing script-name or script-type."));
		return;
	}
	if (lsi->type != LuaScriptInfo::EditorAction && lsi->type != LuaScriptInfo::Snippet) {
		tell (_ ("Invalid script-type.\nValid types are 'EditorAction' and 'Snippet'."));
		return;
	}
	ScriptBuffer& b = *current_buffer;
	try {
		// A writable script is overwritten in place, even when its name in the header has changed.
		// Scratch and read-only buffers go on to get a new file.
		if ((b.flags & ScriptBuffer::FileBacked) && !(b.flags & ScriptBuffer::ReadOnly)) {
			Glib::file_set_contents (b.path, script);
			b.name = lsi->name;
			b.flags &= ~ScriptBuffer::Modified;
			update_gui_state ();
			append_text ("> " + string_compose (_ ("Saved as %1"), b.path));
			return;
		}
		// The name has to be unique only among scripts of the same type, so an action and a
		// snippet may share one.
		for (LuaScriptInfoPtr const& s : LuaScripting::instance ().scripts (lsi->type)) {
			if (s->name == lsi->name) {
				tell (string_compose (_ ("Script with given name '%1' already exists.\nUse a different "
							 "name in the descriptor."),
						      lsi->name));
				return;
			}
		}
		std::string path;
		// The checksum only serves to make a short file name: time and a random number are hashed
		// and the first 9 hex digits kept, after "a_" for an action or "s_" for a snippet. The
		// loop draws again while the name is taken.
		do {
			char tme[80];
			char buf[100];
			time_t now = time (0);
			strftime (tme, sizeof (tme), "%s", localtime (&now));
			snprintf (buf, sizeof (buf), "%s%ld", tme, random ());
			std::string const md5 = Glib::Checksum::compute_checksum (Glib::Checksum::CHECKSUM_MD5, buf);
			std::string const fn =
				(lsi->type == LuaScriptInfo::EditorAction ? "a_" : "s_") + md5.substr (0, 9) + ".lua";
			path = Glib::build_filename (LuaScripting::user_script_dir (), fn);
		} while (Glib::file_test (path, Glib::FILE_TEST_EXISTS));
		// Throws on failure, so the buffer turns into the new file's buffer only once the text is
		// on disk. For a read-only script the original file stays as it was.
		Glib::file_set_contents (path, script);
		b.path = path;
		b.name = lsi->name;
		b.flags |= ScriptBuffer::FileBacked;
		b.flags &= ~(ScriptBuffer::ReadOnly | ScriptBuffer::Modified);
		update_gui_state ();
		LuaScripting::instance ().refresh (true);
		append_text ("> " + string_compose (_ ("Saved as %1"), path));
	} catch (Glib::FileError const& e) {
		tell (string_compose (_ ("Error saving file: %1"), e.what ()));
	}
}

void
LuaWindow::delete_script ()
{
	// Set only when a file was really removed; dropping a buffer without a file leaves the script
	// list unchanged.
	bool rescan = false;
	if (current_buffer->flags & ScriptBuffer::FileBacked) {
		if (g_unlink (current_buffer->path.c_str ()) == 0) {
			append_text ("> " + string_compose (_ ("Deleted %1"), current_buffer->path));
			rescan = true;
		} else {
			append_text ("> " + string_compose (_ ("Failed to delete %1"), current_buffer->path));
		}
	}
	for (auto i = script_buffers.begin (); i != script_buffers.end (); ++i) {
		if (*i == current_buffer) {
			script_buffers.erase (i);
			break;
		}
	}
	bool scratch = false;
	/* the last scratch buffer ends as the current one */
	for (ScriptBufferPtr const& b : script_buffers) {
		if (b->flags & ScriptBuffer::Scratch) {
			script_selection_changed (b, false);
			scratch = true;
		}
	}
	if (!scratch) {
		// The window needs a current buffer, so a new scratch one is made when none is left.
		new_script ();
	} else {
		/* the removed buffer leaves the menu too */
		rebuild_menu ();
	}
	if (rescan) {
		// Comes last because the change signal of the rescan leads to refresh_scriptlist, which
		// replaces the list the loops above walk through.
		LuaScripting::instance ().refresh (true);
	}
}

void
LuaWindow::revert_script ()
{
	// Clearing Loaded does two things in the call below: the edited text is not copied back into
	// the buffer, and the file is read again. The force argument is needed because the buffer is
	// already the current one.
	current_buffer->flags &= ~ScriptBuffer::Loaded;
	script_selection_changed (current_buffer, true);
}

void
LuaWindow::new_script ()
{
	char name[32];
	// Numbered by the scratch buffers in the list: with two present the next is "#3".
	snprintf (name, sizeof (name), "#%d", count_scratch_buffers () + 1);
	ScriptBufferPtr b (new ScriptBuffer (name));
	script_buffers.push_back (b);
	script_selection_changed (b, false);
	// The new buffer is already in the list and survives the refresh through its scratch flag; the
	// refresh puts it into the menu.
	refresh_scriptlist ();
}

void
LuaWindow::edit_script (std::string const& name, std::string const& script)
{
	ScriptBufferPtr b (new ScriptBuffer (name));
	// Replaces the template before the selection below copies the text into the view. The buffer
	// counts as unmodified, so Save becomes active with the first edit.
	b->text = script;
	script_buffers.push_back (b);
	script_selection_changed (b, false);
	refresh_scriptlist ();
	present ();
	shown = true;
}
