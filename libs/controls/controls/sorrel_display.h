/* SorrelDisplay: a button that shows the value of a gain controllable in
 * decibels and offers a menu of preset values. A press pops the menu up;
 * choosing a preset sets the controllable to that level. The text follows
 * the controllable's changes, delivered in the GUI thread through the
 * application's event loop.
 *
 * GUI thread only. */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/menu.h>

#include "controls/sorrel_button.h"
#include "kiln/controllable.h"
#include "kiln/scoped_connections.h"

namespace SorrelWidgets {

class SorrelDisplay : public SorrelButton
{
public:
	SorrelDisplay ();
	~SorrelDisplay ();

	/* an empty pointer unbinds; the display then shows no value */
	void set_controllable (boost::shared_ptr<Kiln::Controllable>);
	boost::shared_ptr<Kiln::Controllable> get_controllable () const { return _controllable; }

	struct Preset {
		std::string label;
		float db;
	};
	/* appended to the menu, in order */
	void add_controllable_preset (std::string const& label, float db);
	std::vector<Preset> const& presets () const { return _presets; }
	/* what choosing the nth preset does; nothing when unbound */
	void apply_preset (size_t);
	Gtk::Menu& preset_menu () { return _menu; }

	/* the text for a gain coefficient */
	static std::string gain_text (double);

protected:
	bool on_button_press_event (GdkEventButton*) override;

private:
	void controllable_changed ();

	boost::shared_ptr<Kiln::Controllable> _controllable;
	Kiln::ScopedConnection _changed_connection;
	std::vector<Preset> _presets;
	Gtk::Menu _menu;
};

} // namespace SorrelWidgets
