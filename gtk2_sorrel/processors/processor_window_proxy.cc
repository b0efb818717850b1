/*
 * Ties each processor's editor and pin windows to proxies that build the window on demand and
 * vanish with the processor. ProcessorBox creates a proxy, restores its saved state and registers
 * it with the window manager; from then on it is found through a registry keyed by the processor's
 * address. Requests from the box or the processor reach show_the_right_window, which discards a
 * window of the wrong kind before toggling. When the processor leaves its route or either of them
 * ends, processor_going_away deletes the window and then the proxy itself, so nobody else may
 * delete a registered proxy.
 */
#include "processors/processor_window_proxy.h"

#include <algorithm>
#include <map>

#include <glibmm/convert.h>
#include <glibmm/ustring.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/string_convert.h"
#include "kiln/xml++.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port_insert.h"
#include "sorrel/return.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/track.h"

#include "config/i18n.h"
#include "config/utils.h"
#include "processors/io_processor_ui.h"
#include "processors/plugin_pin_dialog.h"
#include "processors/plugin_ui_window.h"
#include "processors/processor_box.h"
#include "processors/return_ui.h"
#include "processors/send_ui.h"

using boost::shared_ptr;
using boost::weak_ptr;
using namespace SORREL;

namespace {

/* each kind of proxy has a registry of its own */
std::map<Processor const*, RouteProcessorProxy*>&
editor_proxies ()
{
	// Created on first use and shared by every editor proxy. The proxies keep a reference to the
	// map, which therefore has to outlive them.
	static std::map<Processor const*, RouteProcessorProxy*> m;
	return m;
}

std::map<Processor const*, RouteProcessorProxy*>&
pin_proxies ()
{
	static std::map<Processor const*, RouteProcessorProxy*> m;
	return m;
}

bool
frozen (shared_ptr<Route> const& r)
{
	// A null route, or one that is not a track, fails the cast and counts as not frozen.
	shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (r);
	return t && t->freeze_state () == Track::Frozen;
}

bool
is_aux_send (shared_ptr<Processor> const& p)
{
	return (bool) boost::dynamic_pointer_cast<InternalSend> (p);
}

bool
wants_pin_proxy (shared_ptr<Processor> const& p)
{
	return (bool) boost::dynamic_pointer_cast<PluginInsert> (p);
}

} // namespace

RouteProcessorProxy::RouteProcessorProxy (std::string const& name, weak_ptr<Route> r, weak_ptr<Processor> p,
					  Registry& registry)
	: WM::ProxyBase (name, std::string ())
	, _route (r)
	, _processor (p)
	, _registry (registry)
{
	shared_ptr<Processor> proc = p.lock ();
	shared_ptr<Route> route = r.lock ();
	// If either has already gone, the proxy stays unregistered and unconnected: find_in will not
	// return it, and the destructor copes with finding no entry.
	if (!proc || !route) {
		return;
	}
	// Takes over an entry left under the same address by a proxy whose processor has died.
	_registry[proc.get ()] = this;
	Guikit::UI* gui = Guikit::UI::instance ();
	/* the route lets go of a processor without asking its holders to */
	route->processors_changed.connect (
		_route_connections, invalidator (*this), [this] () { route_changed (); }, gui);
	route->DropReferences.connect (
		_route_connections, invalidator (*this), [this] () { processor_going_away (); }, gui);
	/* a processor with ports asks its holders to let go as it leaves */
	proc->DropReferences.connect (
		_route_connections, invalidator (*this), [this] () { processor_going_away (); }, gui);
	/* a closing session ends its routes without a word to their holders */
	route->Destroyed.connect (
		_route_connections, invalidator (*this), [this] () { processor_going_away (); }, gui);
}

RouteProcessorProxy::~RouteProcessorProxy ()
{
	/* the window is deleted by processor_going_away, never here */
	release_window ();
	// Searched by value, not by key: the processor may be gone by now, and its address may already
	// belong to a newer proxy, whose entry must stay.
	for (auto i = _registry.begin (); i != _registry.end (); ++i) {
		if (i->second == this) {
			_registry.erase (i);
			break;
		}
	}
}

RouteProcessorProxy*
RouteProcessorProxy::find_in (Registry& registry, shared_ptr<Processor> const& p)
{
	if (!p) {
		return 0;
	}
	auto i = registry.find (p.get ());
	// An address can be reused after a processor dies. Comparing the locked pointer keeps a stale
	// proxy from being returned for a new processor that happens to sit at the old address.
	if (i == registry.end () || i->second->_processor.lock () != p) {
		return 0;
	}
	return i->second;
}

void
RouteProcessorProxy::route_changed ()
{
	shared_ptr<Processor> p = _processor.lock ();
	shared_ptr<Route> r = _route.lock ();
	// The signal comes for any change to the route's list, so the proxy looks whether its own
	// processor is still there. An expired route leaves the list empty and so ends the proxy too.
	SORREL::ProcessorList pl;
	if (r) {
		pl = r->processors ();
	}
	if (!p || std::find (pl.begin (), pl.end (), p) == pl.end ()) {
		// The proxy is deleted by this call, so no member may be touched after it.
		processor_going_away ();
	}
}

void
RouteProcessorProxy::processor_going_away ()
{
	// The connections go first, so no second notice can start this again. The window pointer is
	// saved before release_window because the window still has to be deleted afterwards; deleting
	// null is harmless. The manager must forget the proxy before delete this, or it would keep a
	// dangling pointer. All this requires the proxy to have been made with new.
	_route_connections.drop_connections ();
	Gtk::Window* w = _window;
	release_window ();
	delete w;
	WM::Manager::instance ().remove (this);
	delete this;
}

// A custom editor is wanted until the saved state or open_editor says otherwise. _wants_custom is
// the kind asked for, _built_custom the kind last built; when they differ, the existing window has
// to be replaced.
ProcessorWindowProxy::ProcessorWindowProxy (std::string const& name, weak_ptr<Route> r, weak_ptr<Processor> p)
	: RouteProcessorProxy (name, r, p, editor_proxies ())
	, _built_custom (true)
	, _wants_custom (true)
{
	shared_ptr<Processor> proc = p.lock ();
	if (!proc) {
		return;
	}
	/* requests still queued when this proxy goes are dropped with it */
	Guikit::UI* gui = Guikit::UI::instance ();
	// ToggleUI may also close an open window, whereas ShowUI passes true and leaves a fully
	// visible one alone.
	proc->ToggleUI.connect (
		_ui_request_connections, invalidator (*this), [this] () { show_the_right_window (false); }, gui);
	proc->ShowUI.connect (
		_ui_request_connections, invalidator (*this), [this] () { show_the_right_window (true); }, gui);
	proc->HideUI.connect (
		_ui_request_connections, invalidator (*this), [this] () { hide (); }, gui);
}

std::string
ProcessorWindowProxy::proxy_name (Route const& r, Processor const& p)
{
	// Ids 12 and 34 give "P-12-34". set_state finds the saved window by this name, so it must stay
	// the same between sessions and differ from the pin window's "PM-12-34".
	return string_compose ("P-%1-%2", r.id ().to_s (), p.id ().to_s ());
}

ProcessorWindowProxy*
ProcessorWindowProxy::find (shared_ptr<Processor> const& p)
{
	// The cast holds because only this class hands editor_proxies () to the base constructor; no
	// other kind of proxy may enter that map.
	return static_cast<ProcessorWindowProxy*> (find_in (editor_proxies (), p));
}

bool
ProcessorWindowProxy::wants_proxy (shared_ptr<Processor> const& p)
{
	if (boost::dynamic_pointer_cast<PluginInsert> (p)) {
		/* channel-strip stages too: the engine may ask for their editors */
		return true;
	}
	/* an aux send is edited on its bus's strip, not in a window */
	return boost::dynamic_pointer_cast<PortInsert> (p) || boost::dynamic_pointer_cast<Return> (p) ||
	       (boost::dynamic_pointer_cast<Send> (p) && !is_aux_send (p));
}

void
ProcessorWindowProxy::drop_if_wrong_kind ()
{
	if (_window && _built_custom != _wants_custom) {
		/* the other kind has a size of its own */
		set_state_mask (StateMask (state_mask () & ~Size));
		drop_window ();
	}
}

Gtk::Window*
ProcessorWindowProxy::get (bool create)
{
	shared_ptr<Processor> p = _processor.lock ();
	shared_ptr<Route> r = _route.lock ();
	if (!p || !r) {
		return 0;
	}
	// Runs for create == false as well, so merely asking for the window can discard one of the
	// wrong kind.
	drop_if_wrong_kind ();
	if (_window || !create) {
		return _window;
	}
	// Must precede build_window, which reads _built_custom to choose the editor.
	_built_custom = _wants_custom;
	// Tested only after an existing window has been returned: freezing a track prevents new
	// editors but does not take away an open one.
	if (frozen (r)) {
		return 0;
	}
	try {
		// If the constructor throws, _window is not assigned and stays null, so a later call can
		// try again. Callers have to expect null.
		_window = build_window (p, r);
	} catch (std::exception const& e) {
		Kiln::error << string_compose (_ ("Cannot open the editor of \"%1\": %2"), p->name (), e.what ())
			    << endmsg;
		return 0;
	}
	if (!_window) {
		return 0;
	}
	setup ();
	return _window;
}

Gtk::Window*
ProcessorWindowProxy::build_window (shared_ptr<Processor> const& p, shared_ptr<Route> const& r) const
{
	// Handled before the engine test, so a plug-in's editor can be built while the engine is
	// stopped.
	if (shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p)) {
		PluginUIWindow* w = new PluginUIWindow (pi, false, _built_custom);
		w->set_title (ProcessorBox::generate_processor_title (pi, r));
		return w;
	}
	/* the editors of sends, returns and inserts show ports, which a
	 * stopped engine does not have */
	if (!SORREL_UI_UTILS::engine_is_running ()) {
		return 0;
	}
	Session* session = &r->session ();
	if (shared_ptr<PortInsert> pi = boost::dynamic_pointer_cast<PortInsert> (p)) {
		return new PortInsertWindow (session, pi);
	}
	if (shared_ptr<Return> ret = boost::dynamic_pointer_cast<Return> (p)) {
		ReturnUIWindow* w = new ReturnUIWindow (ret, session);
		w->set_title (ret->name ());
		return w;
	}
	shared_ptr<Send> send = boost::dynamic_pointer_cast<Send> (p);
	if (send && !is_aux_send (p)) {
		return new SendUIWindow (send, session);
	}
	// Reached by aux sends and by kinds that have no editor.
	return 0;
}

void
ProcessorWindowProxy::show_the_right_window (bool show_only)
{
	// Done before toggling, so that a change of kind opens the new editor instead of closing the
	// old one. With a custom window open and the generic one wanted, the custom window is dropped
	// and toggle starts without it.
	drop_if_wrong_kind ();
	if (_window && fully_visible () && show_only) {
		return;
	}
	toggle ();
}

XMLNode&
ProcessorWindowProxy::get_state ()
{
	XMLNode& node = WM::ProxyBase::get_state ();
	std::string custom;
	if (Kiln::bool_to_string (_built_custom, custom)) {
		node.set_property ("custom-ui", custom);
	}
	return node;
}

int
ProcessorWindowProxy::set_state (XMLNode const& node, int version)
{
	// The node is the parent of all saved windows, so the entry is picked by name. Only the wish
	// is set here; a window already built is replaced at the next get or show_the_right_window. A
	// missing or unreadable "custom-ui" leaves the wish as it was.
	for (XMLNode const* c : node.children ()) {
		std::string name, custom;
		if (c->name () == "Window" && c->get_property ("name", name) && name == _name) {
			bool yn;
			if (c->get_property ("custom-ui", custom) && Kiln::string_to_bool (custom, yn)) {
				_wants_custom = yn;
			}
			break;
		}
	}
	return WM::ProxyBase::set_state (node, version);
}

PluginPinWindowProxy::PluginPinWindowProxy (std::string const& name, weak_ptr<Route> r, weak_ptr<Processor> p)
	: RouteProcessorProxy (name, r, p, pin_proxies ())
{
}

std::string
PluginPinWindowProxy::proxy_name (Route const& r, Processor const& p)
{
	return string_compose ("PM-%1-%2", r.id ().to_s (), p.id ().to_s ());
}

PluginPinWindowProxy*
PluginPinWindowProxy::find (shared_ptr<Processor> const& p)
{
	return static_cast<PluginPinWindowProxy*> (find_in (pin_proxies (), p));
}

SORREL::SessionHandlePtr*
PluginPinWindowProxy::session_handle ()
{
	// Null while no window has been built.
	return dynamic_cast<SorrelWindow*> (_window);
}

Gtk::Window*
PluginPinWindowProxy::get (bool create)
{
	shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (_processor.lock ());
	// Once the processor or route has expired this gives null even if a window still exists.
	if (!pi || !_route.lock ()) {
		return 0;
	}
	if (!_window && create) {
		PluginPinDialog* d = new PluginPinDialog (pi);
		_window = d;
		// The dialog gets the session before it is shown. It comes from the proxy, which is why
		// maybe_add_processor_pin_mgr calls set_session on it.
		d->set_session (_session);
		d->show_all ();
	}
	return _window;
}

/* The processor box's side of editor windows */

void
ProcessorBox::maybe_add_processor_to_ui_list (weak_ptr<Processor> w)
{
	shared_ptr<Processor> p = w.lock ();
	// An existing proxy ends the call, so this may be repeated for the same processor without
	// making a second one.
	if (!p || !_route || ProcessorWindowProxy::find (p) || !ProcessorWindowProxy::wants_proxy (p)) {
		return;
	}
	ProcessorWindowProxy* wp = new ProcessorWindowProxy (ProcessorWindowProxy::proxy_name (*_route, *p), _route, w);
	if (XMLNode* ui_xml = _session ? _session->extra_xml ("UI") : 0) {
		// Restored before registration, so the manager receives the proxy with its saved settings
		// in place.
		wp->set_state (*ui_xml, 0);
	}
	WM::Manager::instance ().register_window (wp);
}

void
ProcessorBox::maybe_add_processor_pin_mgr (weak_ptr<Processor> w)
{
	shared_ptr<Processor> p = w.lock ();
	if (!p || !_route || PluginPinWindowProxy::find (p) || !wants_pin_proxy (p)) {
		return;
	}
	PluginPinWindowProxy* wp = new PluginPinWindowProxy (PluginPinWindowProxy::proxy_name (*_route, *p), _route, w);
	wp->set_session (_session);
	if (XMLNode* ui_xml = _session ? _session->extra_xml ("UI") : 0) {
		wp->set_state (*ui_xml, 0);
	}
	WM::Manager::instance ().register_window (wp);
}

void
ProcessorBox::manage_pins (shared_ptr<Processor> p)
{
	// Processors other than plug-ins get no pin proxy, so a mixed selection passes through here
	// without effect on them.
	if (PluginPinWindowProxy* wp = PluginPinWindowProxy::find (p)) {
		wp->get (true);
		wp->present ();
	}
}

void
ProcessorBox::rb_manage_pins ()
{
	if (ProcessorBox* b = _current_processor_box) {
		SORREL::ProcessorList pl;
		b->get_selected_processors (pl);
		for (shared_ptr<Processor> const& p : pl) {
			b->manage_pins (p);
		}
	}
}

ProcessorWindowProxy*
ProcessorBox::find_window_proxy (shared_ptr<Processor> p) const
{
	return ProcessorWindowProxy::find (p);
}

std::string
ProcessorBox::generate_processor_title (shared_ptr<PluginInsert> pi, shared_ptr<Route> owner)
{
	/* cut by characters: a byte cut could split one and spoil the title */
	Glib::ustring maker;
	if (shared_ptr<Plugin> p = pi->plugin ()) {
		std::string const m = p->maker ();
		// Glib::ustring needs valid UTF-8. Anything else is read as ISO-8859-1, in which every
		// byte is a character.
		maker = g_utf8_validate (m.c_str (), -1, 0) ? m
							    : Glib::convert_with_fallback (m, "UTF-8", "ISO-8859-1");
	}
	Glib::ustring::size_type const email_pos = maker.find ('<');
	/* an address in angle brackets goes with the space before it */
	if (email_pos != Glib::ustring::npos && email_pos > 0) {
		// In "Maker <mail>" the bracket is at 6, so five characters are kept: "Maker". A name that
		// begins with the bracket is left whole.
		maker = maker.substr (0, email_pos - 1);
	}
	// Exactly 32 characters pass unchanged; 40 become the first 32 plus " ...", 36 in all.
	if (maker.length () > 32) {
		maker = maker.substr (0, 32) + " ...";
	}
	if (owner) {
		return string_compose (_ ("%1: %2 (by %3)"), owner->name (), pi->name (), maker.raw ());
	}
	return string_compose (_ ("%1 (by %2)"), pi->name (), maker.raw ());
}

bool
ProcessorBox::processor_can_be_edited (shared_ptr<Processor> p) const
{
	// On a frozen track nothing counts as editable, in line with get, which builds no editor
	// there.
	if (frozen (_route)) {
		return false;
	}
	/* aux sends count too, though they open nothing */
	return boost::dynamic_pointer_cast<Send> (p) || boost::dynamic_pointer_cast<Return> (p) ||
	       boost::dynamic_pointer_cast<PluginInsert> (p) || boost::dynamic_pointer_cast<PortInsert> (p);
}

bool
ProcessorBox::edit_aux_send (shared_ptr<Processor> p) const
{
	return is_aux_send (p);
}

bool
ProcessorBox::one_processor_can_be_edited () const
{
	SORREL::ProcessorList pl;
	get_selected_processors (pl);
	for (shared_ptr<Processor> const& p : pl) {
		if (processor_can_be_edited (p)) {
			// One editable processor is enough; an empty selection gives false.
			return true;
		}
	}
	return false;
}

Gtk::Window*
ProcessorBox::get_generic_editor_window (shared_ptr<Processor> p)
{
	shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
	if (!pi) {
		return 0;
	}
	// A new window on every call, kept by no proxy: it is up to the caller to hold and delete it.
	PluginUIWindow* w = new PluginUIWindow (pi, true, false);
	w->set_title (generate_processor_title (pi, _route));
	return w;
}

void
ProcessorBox::edit_processor (shared_ptr<Processor> p)
{
	open_editor (p, true);
}

void
ProcessorBox::generic_edit_processor (shared_ptr<Processor> p)
{
	open_editor (p, false);
}

void
ProcessorBox::open_editor (shared_ptr<Processor> p, bool custom)
{
	// The engine must run for any editor opened from here, plug-ins included, although
	// build_window itself would allow those.
	if (!p || edit_aux_send (p) || !SORREL_UI_UTILS::engine_is_running ()) {
		return;
	}
	if (ProcessorWindowProxy* wp = ProcessorWindowProxy::find (p)) {
		// The mode has to be set first, as show_the_right_window compares it with the window at
		// hand. Asking twice for the same kind opens the editor and then closes it; asking for the
		// other kind swaps the windows.
		wp->set_custom_ui_mode (custom);
		wp->show_the_right_window (false);
	}
}

void
ProcessorBox::rb_edit ()
{
	if (ProcessorBox* b = _current_processor_box) {
		SORREL::ProcessorList pl;
		b->get_selected_processors (pl);
		// Each selected editor is toggled by itself, so a selection with some windows open and
		// some closed does not end up uniform.
		for (shared_ptr<Processor> const& p : pl) {
			b->edit_processor (p);
		}
	}
}

void
ProcessorBox::rb_edit_generic ()
{
	if (ProcessorBox* b = _current_processor_box) {
		SORREL::ProcessorList pl;
		b->get_selected_processors (pl);
		for (shared_ptr<Processor> const& p : pl) {
			b->generic_edit_processor (p);
		}
	}
}
