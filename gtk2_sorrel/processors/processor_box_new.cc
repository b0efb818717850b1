/* The processor box's commands that change its route's chain as a whole:
 * a new port insert, a new external send (added once its routing window
 * is accepted), a new aux send to a bus, a new or removed send to a
 * foldback bus, renaming the selected processors and clearing all, the
 * pre-fader or the post-fader ones. */
#include "processors/processor_box.h"

#include <algorithm>

#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/stock.h>

#include "controls/choice.h"
#include "controls/prompter.h"
#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/tsan_lock.h"
#include "sorrel/amp.h"
#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/port_insert.h"
#include "sorrel/port_manager.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/return.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_sends.h"
#include "sorrel/unknown_processor.h"

#include "config/actions.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_dialog.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "processors/plugin_ui_window.h"
#include "routing/io_selector.h"

using namespace SORREL;

// Adds, removes and renames processors on the box's route, mostly from the shared context menu.
// register_new_actions creates the actions, and update_new_menu_items rebuilds the bus submenus
// and sensitivities for the box whose menu is opening. A choice then goes through a static rb_
// callback to _current_processor_box, whose method checks what it needs, such as route and
// session, again before acting. Plug-ins, inserts, external sends and ordinary aux sends go in at
// _insert_position. An external send waits in _pending_send while its routing window is open and
// joins the route only on acceptance.
Glib::RefPtr<Gtk::Action> ProcessorBox::rename_action;

namespace {

bool
is_foldback (boost::shared_ptr<Route> const& r)
{
	// A null route gives false rather than being dereferenced.
	return r && (r->presentation_info ().flags () & PresentationInfo::FoldbackBus);
}

/* the monitor bus and foldback busses take no sends or inserts from the box */
bool
takes_new_io (boost::shared_ptr<Route> const& r)
{
	return r && !r->is_monitor () && !is_foldback (r);
}

/* The first name like base that no route, send or insert has yet, nor
 * the send still waiting for its routing window (its ports exist). */
std::string
new_io_name (Session& s, std::string const& base, boost::shared_ptr<Send> const& pending = boost::shared_ptr<Send> ())
{
	// Numbers start at 1 and the first free one wins: with "send 1" and "send 2" taken and "send
	// 3" pending, the result is "send 4".
	for (int n = 1;; ++n) {
		std::string const name = string_compose ("%1 %2", base, n);
		if (s.routes ().io_name_is_legal (name) && !(pending && pending->name () == name)) {
			return name;
		}
	}
}

/* The submenu of a context-menu item: the built menu while it has items,
 * none (and the item insensitive) otherwise. */
void
attach_submenu (char const* path, Gtk::Menu* menu)
{
	Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget (path));
	if (!item) {
		// This function takes charge of the menu it is given, so with no item to hang it on it has
		// to free it here.
		delete menu;
		return;
	}
	if (menu && !menu->items ().empty ()) {
		item->set_submenu (*menu);
		item->set_sensitive (true);
		return;
	}
	// Reached for a null menu and for one that ended up empty; deleting null does nothing.
	// Removing the submenu matters because the item may still carry the one from an earlier
	// opening.
	delete menu;
	item->remove_submenu ();
	item->set_sensitive (false);
}

} // namespace

void
ProcessorBox::register_new_actions (Glib::RefPtr<Gtk::ActionGroup> const& g)
{
	using ActionManager::register_action;
	/* its item carries the selector's quick menu */
	register_action (g, "newplugin", _ ("New Plugin"), sigc::ptr_fun (&ProcessorBox::rb_choose_plugin));
	Glib::RefPtr<Gtk::Action> a =
		register_action (g, "newinsert", _ ("New Insert"), sigc::ptr_fun (&ProcessorBox::rb_choose_insert));
	ActionManager::engine_sensitive_actions.push_back (a);
	a = register_action (g, "newsend", _ ("New External Send ..."), sigc::ptr_fun (&ProcessorBox::rb_choose_send));
	ActionManager::engine_sensitive_actions.push_back (a);
	/* their items carry the bus submenus built at each opening */
	register_action (g, "newaux", _ ("New Aux Send ..."));
	register_action (g, "newlisten", _ ("New Monitor Send ..."));
	register_action (g, "removelisten", _ ("Remove Monitor Send ..."));
	register_action (g, "clear", _ ("Clear (all)"), sigc::ptr_fun (&ProcessorBox::rb_clear));
	register_action (g, "clear_pre", _ ("Clear (pre-fader)"), sigc::ptr_fun (&ProcessorBox::rb_clear_pre));
	register_action (g, "clear_post", _ ("Clear (post-fader)"), sigc::ptr_fun (&ProcessorBox::rb_clear_post));
	rename_action = register_action (g, "rename", _ ("Rename"), sigc::ptr_fun (&ProcessorBox::rb_rename));
}

void
ProcessorBox::update_new_menu_items ()
{
	/* the selector's menu stays the selector's: never freed here */
	if (Gtk::MenuItem* item =
		    dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ProcessorMenu/newplugin"))) {
		// The getter may be unset and may also return null; either way the item loses its submenu
		// and goes grey.
		PluginSelector* ps = _plugin_selector_getter ? _plugin_selector_getter () : 0;
		if (ps && ps->plugin_menu () && _route) {
			item->set_submenu (*ps->plugin_menu ());
			item->set_sensitive (true);
		} else {
			item->remove_submenu ();
			item->set_sensitive (false);
		}
	}
	attach_submenu ("/ProcessorMenu/newaux", build_possible_aux_menu ());
	attach_submenu ("/ProcessorMenu/newlisten", build_possible_listener_menu ());
	attach_submenu ("/ProcessorMenu/removelisten", build_possible_remove_listener_menu ());

	bool const io = takes_new_io (_route);
	for (char const* n : { "newinsert", "newsend" }) {
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("ProcessorMenu", n, false)) {
			a->set_sensitive (io);
		}
	}

	if (rename_action) {
		ProcessorList selected;
		get_selected_processors (selected);
		bool can = selected.size () == 1;
		if (can) {
			boost::shared_ptr<Processor> const p = selected.front ();
			can = !boost::dynamic_pointer_cast<PluginInsert> (p) && !boost::dynamic_pointer_cast<Amp> (p) &&
			      !boost::dynamic_pointer_cast<UnknownProcessor> (p);
		}
		rename_action->set_sensitive (can);
	}
}

// One filter serves three menus. foldback picks the kind of bus listed, and existing says whether
// the route must already send to it or must not yet: (false, false) lists ordinary busses without
// a send, (true, true) foldback busses that have one. The result is null without a session, a
// suitable route or any bus to look at, and an empty menu when the filter rejects each candidate;
// attach_submenu treats both alike.
Gtk::Menu*
ProcessorBox::build_bus_menu (bool foldback, bool existing, void (*chosen) (boost::weak_ptr<Route>))
{
	if (!_session || !takes_new_io (_route)) {
		return 0;
	}
	RouteList const rl = _session->sends ().get_routes_with_internal_returns ();
	if (rl.empty ()) {
		return 0;
	}
	Gtk::Menu* menu = Gtk::manage (new Gtk::Menu);
	for (boost::shared_ptr<Route> const& r : rl) {
		bool const sends =
			foldback ? (bool) _route->foldback_send_for (*r) : (bool) _route->internal_send_for (r);
		if (r->is_master () || r->is_monitor () || r == _route || is_foldback (r) != foldback ||
		    sends != existing) {
			continue;
		}
		/* the name as it is, underscores and all */
		Gtk::MenuItem* item = Gtk::manage (new Gtk::MenuItem (r->name (), false));
		// A weak pointer is bound so that a menu left attached does not keep a removed bus alive;
		// choose_aux and remove_aux lock it and give up if the bus is gone.
		item->signal_activate ().connect (sigc::bind (sigc::ptr_fun (chosen), boost::weak_ptr<Route> (r)));
		menu->append (*item);
		item->show ();
	}
	return menu;
}

Gtk::Menu*
ProcessorBox::build_possible_aux_menu ()
{
	return build_bus_menu (false, false, &ProcessorBox::rb_choose_aux);
}

Gtk::Menu*
ProcessorBox::build_possible_listener_menu ()
{
	// Shares rb_choose_aux with the aux menu, since choose_aux looks at the target and adds the
	// matching kind of send.
	return build_bus_menu (true, false, &ProcessorBox::rb_choose_aux);
}

Gtk::Menu*
ProcessorBox::build_possible_remove_listener_menu ()
{
	return build_bus_menu (true, true, &ProcessorBox::rb_remove_aux);
}

// True means the selector now has this box as its interested object. show_plugin_manager relies on
// that result to call the getter again without a null check.
bool
ProcessorBox::choose_plugin ()
{
	PluginSelector* ps = _plugin_selector_getter ? _plugin_selector_getter () : 0;
	if (!ps || !_route) {
		return false;
	}
	ps->set_interested_object (*this);
	return true;
}

void
ProcessorBox::show_plugin_manager ()
{
	if (choose_plugin ()) {
		_plugin_selector_getter ()->show_manager ();
	}
}

// Adds the plug-ins in the order given. A plug-in for which make_insert returns nothing is passed
// over, while one the route refuses ends the run with true and leaves the rest unadded. False
// covers both a completed run and having nothing to do.
bool
ProcessorBox::use_plugins (std::vector<std::shared_ptr<PluginInfo>> const& plugins)
{
	if (!_route || plugins.empty ()) {
		return false;
	}
	for (std::shared_ptr<PluginInfo> const& info : plugins) {
		boost::shared_ptr<PluginInsert> pi = make_insert (std::make_shared<PluginPreset> (info));
		if (!pi) {
			continue;
		}
		Route::ProcessorStreams err;
		if (_route->add_processor_by_index (pi, _insert_position, &err, Config->get_new_plugins_active ()) !=
		    0) {
			/* the rest of the choice waits: the manager stays open */
			weird_plugin_dialog (*info, err);
			return true;
		}
		// Success from add_processor_by_index does not prove that the plug-in is in the chain, so
		// the route's own list is searched for it.
		SORREL::ProcessorList const now = _route->processors ();
		if (std::find (now.begin (), now.end (), pi) == now.end ()) {
			/* its setup was cancelled: nothing went in, nothing to edit */
			continue;
		}
		UIConfiguration const& ui = UIConfiguration::instance ();
		// An editor opens only when a single plug-in was chosen, so picking five does not raise
		// five windows. The plug-in also needs controls to show, and one with an inline display is
		// left to that display if the user prefers it.
		if (plugins.size () == 1 && ui.get_open_gui_after_adding_plugin () && !pi->controls ().empty () &&
		    !(pi->plugin () && pi->plugin ()->has_inline_display () && ui.get_prefer_inline_over_gui ()) &&
		    processor_can_be_edited (pi)) {
			if (!SORREL_UI_UTILS::engine_is_running ()) {
				return true;
			}
			/* its row comes later, from the route's announcement */
			maybe_add_processor_to_ui_list (pi);
			if (PluginUIWindow::has_own_editor (*pi)) {
				edit_processor (pi);
			} else {
				generic_edit_processor (pi);
			}
		}
		/* the next one below it; -1 stays at the end */
		if (_insert_position >= 0) {
			++_insert_position;
		}
	}
	return false;
}

void
ProcessorBox::weird_plugin_dialog (PluginInfo const& info, Route::ProcessorStreams const& streams)
{
	uint32_t const midi_in = info.n_midi_inputs;
	// A signal kind is mentioned if either side has it, so a mismatch shows with its zero: a
	// plug-in with one MIDI input on an audio-only stream gives "1 MIDI input" against "0 MIDI
	// channels".
	bool const midi = streams.count.n_midi () > 0 || midi_in != 0;
	bool const audio = streams.count.n_audio () > 0 || info.n_audio_inputs != 0;
	std::string text =
		string_compose (_ ("You attempted to add the plugin \"%1\" in slot %2.\n"), info.name, streams.index);
	text += _ ("\nThis plugin has:\n");
	if (midi) {
		text += string_compose (
			g_dngettext (GETTEXT_PACKAGE, "\t%1 MIDI input\n", "\t%1 MIDI inputs\n", midi_in), midi_in);
	}
	if (audio) {
		text += string_compose (
			g_dngettext (GETTEXT_PACKAGE, "\t%1 audio input\n", "\t%1 audio inputs\n", info.n_audio_inputs),
			info.n_audio_inputs);
	}
	text += _ ("\nbut at the insertion point, there are:\n");
	if (midi) {
		text += string_compose (g_dngettext (GETTEXT_PACKAGE, "\t%1 MIDI channel\n", "\t%1 MIDI channels\n",
						     streams.count.n_midi ()),
					streams.count.n_midi ());
	}
	if (audio) {
		text += string_compose (g_dngettext (GETTEXT_PACKAGE, "\t%1 audio channel\n", "\t%1 audio channels\n",
						     streams.count.n_audio ()),
					streams.count.n_audio ());
	}
	text += string_compose (_ ("\n%1 is unable to insert this plugin here.\n"), PROGRAM_NAME);
	run_plugin_io_dialog (text, 0);
}

void
ProcessorBox::run_plugin_io_dialog (std::string const& text, unsigned border)
{
	// run blocks until the dialog is answered, which is why the dialog and its label can live on
	// the stack.
	SorrelDialog d (_ ("Plugin Incompatibility"), false, false);
	Gtk::Label label (text);
	if (border) {
		d.get_vbox ()->set_border_width (border);
	}
	d.get_vbox ()->pack_start (label, true, true);
	d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);
	d.set_name ("PluginIODialog");
	d.set_modal (true);
	d.show_all ();
	d.run ();
}

void
ProcessorBox::rb_choose_plugin ()
{
	if (_current_processor_box) {
		_current_processor_box->choose_plugin ();
	}
}

void
ProcessorBox::choose_insert ()
{
	if (!_route || !_session) {
		return;
	}
	boost::shared_ptr<PortInsert> insert (
		new PortInsert (*_session, new_io_name (*_session, _ ("insert")), _route->n_buffers ()));
	/* the IO changes its ports between cycles itself */
	try {
		// The ports are made before the insert joins the route. If registration fails, the route
		// is untouched and the insert goes away with its last pointer.
		insert->ensure_io (_route->n_buffers ());
	} catch (PortManager::PortRegistrationFailure const& e) {
		Kiln::error << string_compose (_ ("Cannot set up new insert: %1"), e.what ()) << endmsg;
		return;
	}
	_route->add_processor_by_index (insert, _insert_position, 0, true);
}

void
ProcessorBox::choose_send ()
{
	if (!_route || !_session) {
		return;
	}
	boost::shared_ptr<Send> send =
		Send::create_external (*_session, _route, new_io_name (*_session, _ ("send"), _pending_send));
	/* as many outputs as the master bus has, when the route feeds audio */
	ChanCount outs = _route->output ()->n_ports ();
	// A route with one audio output and a master with two gets a send with two. A route without
	// audio outputs, or a session without a master bus, keeps the route's own port count.
	if (outs.n_audio () > 0 && _session->routes ().master_out ()) {
		outs = _session->routes ().master_out ()->output ()->n_ports ();
	}
	try {
		// A failure here returns before _pending_send is touched, so an earlier send still waiting
		// for its window is kept.
		send->ensure_io (outs);
	} catch (PortManager::PortRegistrationFailure const& e) {
		Kiln::error << string_compose (_ ("Cannot set up new send: %1"), e.what ()) << endmsg;
		return;
	}
	IOSelectorWindow* w = new IOSelectorWindow (_session, send->output (), true);
	w->show ();
	/* the send lives while its window is open; a newer one replaces it */
	_pending_send = send;
	// The handler holds the send weakly, so the connection does not itself keep a replaced send
	// alive.
	w->selector ().Finished.connect (
		sigc::bind (sigc::mem_fun (*this, &ProcessorBox::send_io_finished), boost::weak_ptr<Send> (send), w));
}

void
ProcessorBox::send_io_finished (int result, boost::weak_ptr<Send> weak, Gtk::Window* w)
{
	// Null if the send was replaced and has expired; accepting its window then adds nothing. For a
	// live send, this local pointer keeps it from vanishing when _pending_send is reset just
	// below.
	boost::shared_ptr<Send> send = weak.lock ();
	/* a newer send's window may still be open: its send stays */
	if (_pending_send == send) {
		_pending_send.reset ();
	}
	if (send && _route && result == PortMatrix::Accepted) {
		_route->add_processor_by_index (send, _insert_position, 0, true);
	}
	/* not from inside the window's own handler */
	Glib::signal_idle ().connect_once ([w] () { delete w; });
}

void
ProcessorBox::choose_aux (boost::weak_ptr<Route> weak)
{
	boost::shared_ptr<Route> target = weak.lock ();
	if (!_route || !_session || !target) {
		return;
	}
	// Foldback sends are added without a position; only an ordinary aux send uses
	// _insert_position.
	if (is_foldback (target)) {
		_route->add_foldback_send (target);
	} else {
		_session->sends ().add_internal_send (target, _insert_position, _route);
	}
}

void
ProcessorBox::remove_aux (boost::weak_ptr<Route> weak)
{
	boost::shared_ptr<Route> target = weak.lock ();
	if (!_route || !target) {
		return;
	}
	if (is_foldback (target)) {
		_route->remove_foldback_send (target);
	} else if (boost::shared_ptr<InternalSend> send = _route->internal_send_for (target)) {
		_route->remove_processor (send, 0, true);
	}
}

void
ProcessorBox::rename_processors ()
{
	// The selection is collected into a local list first, because rename_processor redisplays the
	// rows while the loop runs.
	ProcessorList selected;
	get_selected_processors (selected);
	for (boost::shared_ptr<Processor> const& p : selected) {
		rename_processor (p);
	}
}

void
ProcessorBox::rename_processor (boost::shared_ptr<Processor> processor)
{
	if (!processor || !_session) {
		return;
	}
	SorrelWidgets::Prompter prompter (true);
	prompter.set_title (_ ("Rename Processor"));
	prompter.set_prompt (_ ("New name:"));
	prompter.set_initial_text (processor->name ());
	prompter.add_button (_ ("Rename"), Gtk::RESPONSE_ACCEPT);
	prompter.set_response_sensitive (Gtk::RESPONSE_ACCEPT, false);
	prompter.show_all ();
	if (prompter.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	std::string wanted;
	prompter.get_result (wanted, true);
	if (wanted.empty () || wanted == processor->name ()) {
		return;
	}
	// Tries the wanted name and then suffixes: "x", "x-1" and so on up to "x-99", a hundred names
	// in all. The first legal one is used and the function returns, so the error below is reached
	// only when none was legal.
	for (int tries = 0; tries < 100; ++tries) {
		std::string const name = tries ? string_compose ("%1-%2", wanted, tries) : wanted;
		if (_session->routes ().io_name_is_legal (name)) {
			processor->set_name (name);
			/* the rows show the names they were built with */
			redisplay_processors ();
			_session->set_dirty ();
			return;
		}
	}
	Guikit::UI::instance ()->popup_error (
		string_compose (_ ("At least 100 IO objects exist with a name like %1 - name not changed"), wanted));
}

void
ProcessorBox::clear_processors ()
{
	if (!_route) {
		return;
	}
	std::string const prompt = string_compose (
		_ ("Do you really want to remove all processors from %1?\n(this cannot be undone)"), _route->name ());
	std::vector<std::string> const choices = { _ ("Cancel"), _ ("Yes, remove them all") };
	SorrelWidgets::Choice prompter (_ ("Remove processors"), prompt, choices, true);
	// 1 stands for the second entry of choices, so the order of that list must stay in step with
	// this test. Any other answer leaves the route as it is.
	if (prompter.run () == 1) {
		_route->clear_processors (PreFader);
		_route->clear_processors (PostFader);
	}
}

void
ProcessorBox::clear_processors (Placement p)
{
	if (!_route) {
		return;
	}
	// Each side has its full sentence, so that it can be translated as one piece.
	std::string const prompt = string_compose (
		p == PreFader
			? _ ("Do you really want to remove all pre-fader processors from %1?\n(this cannot be undone)")
			: _ ("Do you really want to remove all post-fader processors from %1?\n(this cannot be "
			     "undone)"),
		_route->name ());
	std::vector<std::string> const choices = { _ ("Cancel"), _ ("Yes, remove them all") };
	SorrelWidgets::Choice prompter (_ ("Remove processors"), prompt, choices, true);
	if (prompter.run () == 1) {
		_route->clear_processors (p);
	}
}

void
ProcessorBox::rb_choose_insert ()
{
	if (_current_processor_box) {
		_current_processor_box->choose_insert ();
	}
}

void
ProcessorBox::rb_choose_send ()
{
	if (_current_processor_box) {
		_current_processor_box->choose_send ();
	}
}

// The bus comes from the menu item, the box from _current_processor_box at the moment of the
// choice.
void
ProcessorBox::rb_choose_aux (boost::weak_ptr<Route> r)
{
	if (_current_processor_box) {
		_current_processor_box->choose_aux (r);
	}
}

void
ProcessorBox::rb_remove_aux (boost::weak_ptr<Route> r)
{
	if (_current_processor_box) {
		_current_processor_box->remove_aux (r);
	}
}

// Without an argument clear_processors empties both sides of the fader; the two callbacks below
// pass a placement to limit it to one. Both overloads ask for confirmation first.
void
ProcessorBox::rb_clear ()
{
	if (_current_processor_box) {
		_current_processor_box->clear_processors ();
	}
}

void
ProcessorBox::rb_clear_pre ()
{
	if (_current_processor_box) {
		_current_processor_box->clear_processors (PreFader);
	}
}

void
ProcessorBox::rb_clear_post ()
{
	if (_current_processor_box) {
		_current_processor_box->clear_processors (PostFader);
	}
}

void
ProcessorBox::rb_rename ()
{
	if (_current_processor_box) {
		_current_processor_box->rename_processors ();
	}
}
