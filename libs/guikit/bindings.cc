/*
 * Maps key chords and mouse buttons to action paths, runs the actions, and reads and writes the
 * key maps as XML. A KeyboardKey is brought to a normal form when built, so live events and saved
 * text meet in the same map entry. Each Bindings set enters itself in a static list, which the
 * file, HTML and accelerator functions walk. Actions are held by path and resolved through
 * ActionManager when needed, so a binding may name an action that does not exist yet.
 */
#include "guikit/bindings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/accelmap.h>

#include "guikit/action_manager.h"
#include "guikit/keyboard.h"
#include "kiln/xml++.h"

using namespace Guikit;

// Holds plain pointers kept up by the constructor and destructor, so temporary sets made while
// loading a file are in it too.
std::list<Bindings*> Bindings::_all;

namespace {

struct Role {
	const char* name;
	const char* label;
	// A pointer, not a value, so a change to Keyboard's modifier settings takes effect the next
	// time the table is used.
	uint32_t* mask;
};

/* in the order a chord is written */
const Role roles[] = {
	{ "Primary", "Ctrl", &Keyboard::PrimaryModifier },
	{ "Secondary", "Alt", &Keyboard::SecondaryModifier },
	{ "Tertiary", "Shift", &Keyboard::TertiaryModifier },
	{ "Level4", "Super", &Keyboard::Level4Modifier },
};

uint32_t
role_mask ()
{
	uint32_t m = 0;
	for (Role const& r : roles) {
		m |= *r.mask;
	}
	return m;
}

std::string
html_escape (std::string const& s)
{
	std::string out;
	for (char c : s) {
		switch (c) {
		case '<':
			out += "&lt;";
			break;
		case '>':
			out += "&gt;";
			break;
		case '&':
			out += "&amp;";
			break;
		case '"':
			out += "&quot;";
			break;
		default:
			out += c;
		}
	}
	return out;
}

} // namespace

// Keeps only modifier bits that have a role and folds the key to lower case, so a lock key that no
// role uses does not defeat a lookup, and S and s with equal modifiers are one key. Mouse button
// numbers pass through here as well; 1 to 32 have no case and stay as they are.
KeyboardKey::KeyboardKey (uint32_t state, uint32_t keyval)
	: _state (state & role_mask ())
	, _key (gdk_keyval_to_lower (keyval))
{
}

// Role names come in table order, then GDK's key name: the Primary and Tertiary bits with key s
// give Primary-Tertiary-s, which make_key can read back. The null key gives an empty string.
std::string
KeyboardKey::name () const
{
	if (_key == 0) {
		return std::string ();
	}
	std::string s;
	for (Role const& r : roles) {
		if (_state & *r.mask) {
			s += r.name;
			s += '-';
		}
	}
	const char* k = gdk_keyval_name (_key);
	return s + (k ? k : "");
}

std::string
KeyboardKey::display_label () const
{
	if (_key == 0) {
		return std::string ();
	}
	std::string s;
	for (Role const& r : roles) {
		if (_state & *r.mask) {
			s += r.label;
			s += '+';
		}
	}
	// Upper case is for display only: Primary with s shows as Ctrl+S. Space (32) and characters
	// outside printable ASCII fall back to the GDK name.
	guint32 uc = gdk_keyval_to_unicode (gdk_keyval_to_upper (_key));
	const char* k = gdk_keyval_name (_key);
	/* a keypad key is named, not shown as the digit it types */
	if (uc > 32 && uc < 127 && !(k && strncmp (k, "KP_", 3) == 0)) {
		s += (char) uc;
	} else if (k) {
		s += k;
	}
	return s;
}

// Strips role prefixes in any order until a full pass finds none, then looks up the rest as a GDK
// key name. Tertiary-Primary-s loses Tertiary in the first pass and Primary in the second, and s
// is left. On failure k is not touched.
bool
KeyboardKey::make_key (std::string const& chord, KeyboardKey& k)
{
	uint32_t state = 0;
	std::string rest = chord;
	for (;;) {
		bool found = false;
		for (Role const& r : roles) {
			std::string prefix = std::string (r.name) + "-";
			// A prefix has to leave something behind it, so Primary- alone is kept whole and then
			// fails as a key name.
			if (rest.compare (0, prefix.size (), prefix) == 0 && rest.size () > prefix.size ()) {
				state |= *r.mask;
				rest = rest.substr (prefix.size ());
				found = true;
			}
		}
		if (!found) {
			break;
		}
	}
	guint keyval = gdk_keyval_from_name (rest.c_str ());
	if (rest.empty () || keyval == GDK_VoidSymbol || keyval == 0) {
		return false;
	}
	k = KeyboardKey (state, keyval);
	return true;
}

Bindings::Bindings (std::string const& name)
	: _name (name)
{
	_all.push_back (this);
}

Bindings::~Bindings ()
{
	_all.remove (this);
}

Bindings*
Bindings::get_bindings (std::string const& name)
{
	for (Bindings* b : _all) {
		if (b->name () == name) {
			return b;
		}
	}
	return 0;
}

// The result tells whether an action ran: an unbound key, an action that cannot be found and an
// insensitive one all give false.
bool
Bindings::activate (KeyboardKey k)
{
	std::map<KeyboardKey, std::string>::const_iterator i = _keys.find (k);
	if (i == _keys.end ()) {
		return false;
	}
	/* looked up each time: groups come and go after the keys are read */
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (i->second, false);
	if (!act || !act->is_sensitive ()) {
		return false;
	}
	act->activate ();
	return true;
}

bool
Bindings::activate (uint32_t state, unsigned button, Operation op)
{
	auto i = _buttons.find (std::make_pair ((int) op, KeyboardKey (state, button)));
	if (i == _buttons.end ()) {
		return false;
	}
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (i->second, false);
	if (!act || !act->is_sensitive ()) {
		return false;
	}
	act->activate ();
	return true;
}

void
Bindings::add (uint32_t state, unsigned button, Operation op, std::string const& action_path)
{
	_buttons[std::make_pair ((int) op, KeyboardKey (state, button))] = action_path;
}

// Works on a copy and swaps it in at the end, so a damaged binding leaves the buttons as they
// were. The copy starts from the present buttons, so the node adds to them or overrides them,
// unlike load, which replaces the whole key map.
bool
Bindings::load_operation (XMLNode const& node)
{
	Operation op;
	if (node.name () == "Press") {
		op = Press;
	} else if (node.name () == "Release") {
		op = Release;
	} else {
		return false;
	}
	std::map<std::pair<int, KeyboardKey>, std::string> buttons (_buttons);
	for (XMLNode const* c : node.children ()) {
		if (c->name () != "Binding") {
			continue;
		}
		std::string chord, action;
		if (!c->get_property ("button", chord) || !c->get_property ("action", action) ||
		    action.find ('/') == std::string::npos) {
			return false;
		}
		uint32_t state = 0;
		for (bool found = true; found;) {
			found = false;
			for (Role const& r : roles) {
				std::string const prefix = std::string (r.name) + "-";
				if (chord.compare (0, prefix.size (), prefix) == 0) {
					state |= *r.mask;
					chord = chord.substr (prefix.size ());
					found = true;
				}
			}
		}
		char* end = 0;
		unsigned long const b =
			chord.compare (0, 6, "button") == 0 ? strtoul (chord.c_str () + 6, &end, 10) : 0;
		// The number must run to the end of the text: button3 gives 3, while button3x stops at the
		// x and fails. A chord without the word button leaves end null and b at 0.
		if (b < 1 || b > 32 || !end || *end) {
			return false;
		}
		buttons[std::make_pair ((int) op, KeyboardKey (state, (uint32_t) b))] = action;
	}
	_buttons.swap (buttons);
	return true;
}

void
Bindings::save_buttons (XMLNode& node) const
{
	for (Operation op : { Press, Release }) {
		XMLNode* opn = 0;
		for (auto const& b : _buttons) {
			if (b.first.first != (int) op) {
				continue;
			}
			std::string chord;
			for (Role const& r : roles) {
				if (b.first.second.state () & *r.mask) {
					chord += std::string (r.name) + "-";
				}
			}
			chord += "button" + std::to_string (b.first.second.key ());
			if (!opn) {
				opn = node.add_child (op == Press ? "Press" : "Release");
			}
			XMLNode* c = opn->add_child ("Binding");
			c->set_property ("button", chord);
			c->set_property ("action", b.second);
		}
	}
}

void
Bindings::add (KeyboardKey k, std::string const& action_path)
{
	_keys[k] = action_path;
}

// Actions that are not registered yet and null keys are skipped, so this has to run again once
// more action groups exist.
void
Bindings::associate () const
{
	for (auto const& k : _keys) {
		Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (k.second, false);
		if (!act || k.first.key () == 0) {
			continue;
		}
		std::string path = act->get_accel_path ();
		if (path.empty ()) {
			path = "<Actions>/" + k.second;
			act->set_accel_path (path);
		}
		Gtk::AccelMap::add_entry (path, 0, Gdk::ModifierType (0));
		Gtk::AccelMap::change_entry (path, k.first.key (), Gdk::ModifierType (k.first.state ()), false);
	}
}

void
Bindings::associate_all ()
{
	for (Bindings* b : _all) {
		b->associate ();
	}
}

bool
Bindings::remove (KeyboardKey k)
{
	return _keys.erase (k) > 0;
}

std::string
Bindings::action_for (KeyboardKey k) const
{
	std::map<KeyboardKey, std::string>::const_iterator i = _keys.find (k);
	return i == _keys.end () ? std::string () : i->second;
}

// Several keys may run the same action; the first in map order is returned, or the null key if
// there is none.
KeyboardKey
Bindings::get_binding_for_action (std::string const& action_path) const
{
	for (std::map<KeyboardKey, std::string>::const_iterator i = _keys.begin (); i != _keys.end (); ++i) {
		if (i->second == action_path) {
			return i->first;
		}
	}
	return KeyboardKey::null_key ();
}

// The new map is built aside and swapped in only when every Key element is good, so one bad chord
// leaves the set unchanged. On success the old keys are gone, and a chord given twice keeps the
// later action.
bool
Bindings::load (XMLNode const& node)
{
	std::map<KeyboardKey, std::string> keys;
	for (XMLNode const* c : node.children ()) {
		if (c->name () != "Key") {
			continue;
		}
		std::string chord, action;
		KeyboardKey k;
		if (!c->get_property ("chord", chord) || !c->get_property ("action", action) ||
		    action.find ('/') == std::string::npos || !KeyboardKey::make_key (chord, k)) {
			return false;
		}
		keys[k] = action;
	}
	_keys.swap (keys);
	return true;
}

// The node is allocated here and returned by reference, so the caller must take it over, as
// save_file does through add_child_nocopy.
XMLNode&
Bindings::get_state () const
{
	XMLNode* node = new XMLNode ("Set");
	node->set_property ("name", _name);
	for (std::map<KeyboardKey, std::string>::const_iterator i = _keys.begin (); i != _keys.end (); ++i) {
		XMLNode* c = new XMLNode ("Key");
		c->set_property ("chord", i->first.name ());
		c->set_property ("action", i->second);
		node->add_child_nocopy (*c);
	}
	return *node;
}

void
Bindings::save_as_html (std::ostream& os) const
{
	/* by action path, so a group's keys stand together */
	std::vector<std::pair<std::string, std::string>> rows;
	for (std::map<KeyboardKey, std::string>::const_iterator i = _keys.begin (); i != _keys.end (); ++i) {
		Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (i->second, false);
		std::string label = act ? std::string (act->get_label ()) : i->second;
		rows.push_back (std::make_pair (
			i->second, "<tr><td><kbd>" + html_escape (i->first.display_label ()) + "</kbd></td><td>" +
					   html_escape (label) + "</td><td>" + html_escape (i->second) + "</td></tr>"));
	}
	std::sort (rows.begin (), rows.end ());
	os << "<h2>" << html_escape (_name) << "</h2>\n<table>\n";
	for (auto const& r : rows) {
		os << r.second << "\n";
	}
	os << "</table>\n";
}

std::string
Bindings::save_all_bindings_as_html ()
{
	std::ostringstream body;
	bool any = false;
	for (Bindings* b : _all) {
		if (!b->empty ()) {
			b->save_as_html (body);
			any = true;
		}
	}
	// When every set is empty the result is an empty string, not a page without tables.
	if (!any) {
		return std::string ();
	}
	return "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>Key bindings</title></head>\n<body>\n" +
	       body.str () + "</body>\n</html>\n";
}

// Sets that the file does not mention keep their keys. Returns 0, or -1 with the reason in error.
int
Bindings::load_file (std::string const& path, std::string& error)
{
	XMLTree tree;
	if (!tree.read (path) || !tree.root ()) {
		error = tree.error_message ().empty () ? "cannot be read" : tree.error_message ();
		return -1;
	}
	XMLNode const& root = *tree.root ();
	if (root.name () != "KeyBindings") {
		error = "not a key bindings file";
		return -1;
	}
	/* all sets are read before any is changed: a damaged file changes nothing */
	std::vector<std::pair<std::string, std::unique_ptr<Bindings>>> read;
	for (XMLNode const* c : root.children ()) {
		if (c->name () != "Set") {
			continue;
		}
		std::string name;
		if (!c->get_property ("name", name) || name.empty ()) {
			error = "a set without a name";
			return -1;
		}
		std::unique_ptr<Bindings> tmp (new Bindings (name));
		if (!tmp->load (*c)) {
			error = "a damaged key in the set \"" + name + "\"";
			return -1;
		}
		read.push_back (std::make_pair (name, std::move (tmp)));
	}
	for (auto& r : read) {
		Bindings* b = 0;
		for (Bindings* x : _all) {
			// The temporary set has registered itself in _all under this same name, so it must be
			// passed over or it could be found as its own target.
			if (x->name () == r.first && x != r.second.get ()) {
				b = x;
				break;
			}
		}
		if (b) {
			// Only the keys move, so pointers to the existing set stay valid; the old keys go when
			// the temporary set is destroyed.
			b->_keys.swap (r.second->_keys);
		} else {
			/* the set stays, as every set does until the program ends */
			r.second.release ();
		}
	}
	return 0;
}

// Unlike load_file, this skips entries it cannot read and merges the good ones into the sets, so
// keys that the file does not name stay bound.
int
Bindings::salvage_file (std::string const& path, std::string& error)
{
	XMLTree tree;
	if (!tree.read_salvaging (path) || !tree.root () || tree.root ()->name () != "KeyBindings") {
		error = tree.error_message ().empty () ? "not a key bindings file" : tree.error_message ();
		return -1;
	}
	/* the keys first: a file with none to read changes nothing */
	std::vector<std::pair<std::string, std::pair<KeyboardKey, std::string>>> keys;
	for (XMLNode const* c : tree.root ()->children ()) {
		std::string name;
		if (c->name () != "Set" || !c->get_property ("name", name) || name.empty ()) {
			continue;
		}
		for (XMLNode const* k : c->children ()) {
			std::string chord, action;
			KeyboardKey key;
			if (k->name () == "Key" && k->get_property ("chord", chord) &&
			    k->get_property ("action", action) && action.find ('/') != std::string::npos &&
			    KeyboardKey::make_key (chord, key)) {
				keys.emplace_back (name, std::make_pair (key, action));
			}
		}
	}
	if (keys.empty ()) {
		error = "no key binding in it could be read";
		return -1;
	}
	for (auto const& k : keys) {
		Bindings* b = get_bindings (k.first);
		if (!b) {
			/* the set stays, as every set does until the program ends */
			b = new Bindings (k.first);
		}
		b->_keys[k.second.first] = k.second.second;
	}
	return 0;
}

int
Bindings::save_file (std::string const& path)
{
	XMLNode* root = new XMLNode ("KeyBindings");
	root->set_property ("version", 1);
	// A set without keys is written too, so reading the file back clears that set instead of
	// leaving its keys in place.
	for (Bindings* b : _all) {
		root->add_child_nocopy (b->get_state ());
	}
	XMLTree tree;
	tree.set_root (root);
	/* the tree writes a temporary file and renames it */
	return tree.write (path) ? 0 : -1;
}

namespace Guikit {

// Picks from ActionManager's full listing the groups that this set owns. Results are appended, one
// to each vector per action, so an index means the same action in all five. Editor/undo belongs to
// the group Editor and is returned as <Actions>/Editor/undo.
void
Bindings::get_all_actions (std::vector<std::string>& paths, std::vector<std::string>& labels,
			   std::vector<std::string>& tooltips, std::vector<std::string>& keys,
			   std::vector<Glib::RefPtr<Gtk::Action>>& actions) const
{
	std::vector<std::string> all_paths, all_labels, all_tooltips, all_keys;
	ActionManager::ActionList all_actions;
	ActionManager::get_all_actions (all_paths, all_labels, all_tooltips, all_keys, all_actions);
	for (size_t i = 0; i < all_paths.size (); ++i) {
		const std::string group = all_paths[i].substr (0, all_paths[i].find ('/'));
		if (ActionManager::group_owner (group) != this) {
			continue;
		}
		paths.push_back ("<Actions>/" + all_paths[i]);
		labels.push_back (all_labels[i]);
		tooltips.push_back (all_tooltips[i]);
		keys.push_back (all_keys[i]);
		actions.push_back (all_actions[i]);
	}
}

bool
Bindings::is_bound (KeyboardKey k, Operation op) const
{
	return op == Press && _keys.find (k) != _keys.end ();
}

std::string
Bindings::bound_name (KeyboardKey k, Operation op) const
{
	if (!is_bound (k, op)) {
		return std::string ();
	}
	const std::string path = action_for (k);
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (path, false);
	return act && !act->get_label ().empty () ? std::string (act->get_label ()) : path;
}

namespace {

void
save_user_bindings ()
{
	if (Keyboard::can_save_keybindings () && !Keyboard::user_keybindings_path.empty ()) {
		Bindings::save_file (Keyboard::user_keybindings_path);
	}
}

} // namespace

// Refuses a release, the null key and an action that ActionManager does not know, in each case
// before anything is changed.
bool
Bindings::replace (KeyboardKey k, Operation op, std::string const& action_path, bool can_save)
{
	if (op != Press || k.key () == 0 || !ActionManager::get_action (action_path, false)) {
		return false;
	}
	/* one key per action: the old key goes */
	for (auto i = _keys.begin (); i != _keys.end ();) {
		i = i->second == action_path ? _keys.erase (i) : std::next (i);
	}
	_keys[k] = action_path;
	associate ();
	if (can_save) {
		save_user_bindings ();
	}
	return true;
}

// An action with several keys loses them all. The user's file is written only if something was
// removed.
bool
Bindings::remove (Operation op, std::string const& action_path, bool can_save)
{
	if (op != Press) {
		return false;
	}
	bool removed = false;
	for (auto i = _keys.begin (); i != _keys.end ();) {
		if (i->second == action_path) {
			i = _keys.erase (i);
			removed = true;
		} else {
			++i;
		}
	}
	if (removed) {
		if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (action_path, false)) {
			if (!act->get_accel_path ().empty ()) {
				// The entry must be cleared here because associate only sets keys and never takes
				// one away.
				Gtk::AccelMap::change_entry (act->get_accel_path (), 0, Gdk::ModifierType (0), true);
			}
		}
		if (can_save) {
			save_user_bindings ();
		}
	}
	return removed;
}

} // namespace Guikit
