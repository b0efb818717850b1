/* Key bindings: a KeyboardKey is a key value with the modifier roles held
 * with it; a Bindings set maps keys to actions by path ("group/name") and
 * activates them. Sets are named ("Global", a window's own) and found by
 * name; a key-binding file holds any number of them.
 *
 * Key-binding file (XML):
 *   <KeyBindings version="1">
 *     <Set name="Global">
 *       <Key chord="Primary-q" action="Common/Quit"/>
 *     </Set>
 *   </KeyBindings>
 * A chord is the modifier role names (Primary, Secondary, Tertiary,
 * Level4), each followed by "-", then the toolkit's key name.
 *
 * GUI thread only; loading and saving allocate and do file I/O.
 */
#pragma once

#include <stdint.h>

#include <iosfwd>
#include <list>
#include <map>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/action.h>

class XMLNode;

namespace Guikit {

class KeyboardKey
{
public:
	KeyboardKey ()
		: _state (0)
		, _key (0)
	{
	}
	/* the state is masked to the modifier roles; letters are kept lower-case */
	KeyboardKey (uint32_t state, uint32_t keyval);

	static KeyboardKey null_key () { return KeyboardKey (); }

	uint32_t state () const { return _state; }
	uint32_t key () const { return _key; }

	/* the chord text of a key-binding file */
	std::string name () const;
	/* for people: "Ctrl+Shift+Q" */
	std::string display_label () const;
	/* false for a chord that names no key */
	static bool make_key (std::string const& chord, KeyboardKey&);

	bool operator== (KeyboardKey const& o) const { return _state == o._state && _key == o._key; }
	bool operator!= (KeyboardKey const& o) const { return !(*this == o); }
	bool operator<(KeyboardKey const& o) const
	{
		return _state < o._state || (_state == o._state && _key < o._key);
	}

private:
	uint32_t _state;
	uint32_t _key;
};

class Bindings
{
public:
	explicit Bindings (std::string const& name);
	~Bindings ();

	std::string const& name () const { return _name; }

	/* runs the action bound to the key; false when none is, or it is
	 * insensitive */
	bool activate (KeyboardKey);
	/* replaces what the key did before */
	void add (KeyboardKey, std::string const& action_path);
	bool remove (KeyboardKey);
	void clear () { _keys.clear (); }
	/* the action bound to a key, by path; empty when none */
	std::string action_for (KeyboardKey) const;
	KeyboardKey get_binding_for_action (std::string const& action_path) const;
	bool empty () const { return _keys.empty (); }
	std::map<KeyboardKey, std::string> const& keys () const { return _keys; }

	/* mouse buttons with modifier roles, pressed or released */
	enum Operation { Press, Release };
	bool activate (uint32_t state, unsigned button, Operation);
	void add (uint32_t state, unsigned button, Operation, std::string const& action_path);
	/* a "Press" or "Release" node of <Binding button="Primary-button4"
	 * action="group/name"/>; false (and nothing changed) for a damaged one */
	bool load_operation (XMLNode const&);

	bool has_buttons () const { return !_buttons.empty (); }
	/* the buttons as "Press" and "Release" children of node, in the form
	 * load_operation reads */
	void save_buttons (XMLNode& node) const;

	/* a "Set" node; false (and nothing changed) for a damaged one */
	bool load (XMLNode const&);
	XMLNode& get_state () const;

	void save_as_html (std::ostream&) const;

	/* What the key-binding editor lists and changes. Only key presses
	 * bind keys: a Release asks about nothing and changes nothing. */

	/* the actions of the groups this set owns, by group and name: paths
	   "<Actions>/group/name", and the key's display text or
	   ActionManager::unbound_string */
	void get_all_actions (std::vector<std::string>& paths, std::vector<std::string>& labels,
			      std::vector<std::string>& tooltips, std::vector<std::string>& keys,
			      std::vector<Glib::RefPtr<Gtk::Action>>& actions) const;
	bool is_bound (KeyboardKey, Operation) const;
	/* the bound action's label, or its path when it has none */
	std::string bound_name (KeyboardKey, Operation) const;
	/* the key runs the action ("group/name") and nothing else does; with
	   can_save the user's binding file is written (once saving is allowed) */
	bool replace (KeyboardKey, Operation, std::string const& action_path, bool can_save = true);
	/* the action loses its key */
	bool remove (Operation, std::string const& action_path, bool can_save = true);

	/* puts each key on its action's accelerator path, so menus show it;
	 * a key that another action holds already stays with that one */
	void associate () const;
	static void associate_all ();

	static Bindings* get_bindings (std::string const& name);
	static std::list<Bindings*> const& all () { return _all; }
	/* every set as one HTML document; empty when no set has a key */
	static std::string save_all_bindings_as_html ();

	/* a whole key-binding file: every set in it replaces the keys of the
	 * set of that name (made when missing). 0, or -1 with nothing
	 * changed and the reason in error */
	static int load_file (std::string const& path, std::string& error);
	/* what can be read of a damaged key-binding file (a file cut short):
	 * each readable key of a set over the keys that set has; 0 when any
	 * key could be read, else -1 with nothing changed and the reason in
	 * error */
	static int salvage_file (std::string const& path, std::string& error);
	/* written to a temporary name and renamed; 0 or -1 */
	static int save_file (std::string const& path);

private:
	std::string _name;
	std::map<KeyboardKey, std::string> _keys;
	std::map<std::pair<int, KeyboardKey>, std::string> _buttons;

	static std::list<Bindings*> _all;
};

} // namespace Guikit
