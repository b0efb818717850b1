/* SorrelDisplay: a button that shows its controllable's value as text and,
 * when pressed, offers a menu of preset values, each a label and a gain in
 * dB, that set the control. GUI thread only; the control's changes reach
 * it through the GUI event loop. */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtkmm/menu.h>

#include "controls/sorrel_button.h"
#include "kiln/controllable.h"
#include "kiln/scoped_connections.h"

namespace SorrelWidgets {

class SorrelDisplay : public SorrelButton
{
public:
	SorrelDisplay ();
	~SorrelDisplay () override;

	/* an empty pointer unbinds: the text is cleared */
	void set_controllable (boost::shared_ptr<Kiln::Controllable>);
	boost::shared_ptr<Kiln::Controllable> get_controllable () const { return _controllable; }

	/* how the value reads (the control's own text unless set) */
	void set_value_text (std::function<std::string (double)> f)
	{
		_value_text = f;
		controllable_changed ();
	}

	void add_controllable_preset (std::string const& label, float dB);
	std::vector<std::pair<std::string, float>> const& presets () const { return _presets; }
	/* the control takes that gain */
	void set_preset (float dB);
	/* the menu the last press popped up */
	Gtk::Menu* preset_menu () const { return _menu.get (); }

protected:
	bool on_button_press_event (GdkEventButton*) override;

private:
	void controllable_changed ();

	boost::shared_ptr<Kiln::Controllable> _controllable;
	std::vector<std::pair<std::string, float>> _presets;
	std::unique_ptr<Gtk::Menu> _menu;
	std::function<std::string (double)> _value_text;
	Kiln::ScopedConnection _changed_connection;
};

} // namespace SorrelWidgets
