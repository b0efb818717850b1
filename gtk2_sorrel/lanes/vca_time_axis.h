/* VCATimeAxisView: the editor lane of a VCA master. Its header shows the
 * master's name and number, mute and solo buttons of the master's own
 * controls, an automation button, a button that unassigns every slave
 * and a fader of the master's gain; it has the fader and mute automation
 * child lanes, a display menu (colour, height, automation, Drop All
 * Slaves, Remove), and deletes itself when the engine drops the master.
 *
 * GUI state under "vtv <VCA id>": "height"; the shown state is the
 * master's hidden flag. GUI thread only. */
#pragma once

#include <boost/shared_ptr.hpp>

#include "controls/sorrel_button.h"
#include "kiln/scoped_connections.h"

#include "lanes/stripable_color_dialog.h"
#include "lanes/stripable_time_axis.h"
#include "strip/gain_meter.h"

namespace SORREL {
class VCA;
}

class VCATimeAxisView : public StripableTimeAxisView
{
public:
	VCATimeAxisView (PublicEditor&, SORREL::Session*, SorrelCanvas::Canvas&);
	~VCATimeAxisView () override;

	void set_vca (boost::shared_ptr<SORREL::VCA>);
	boost::shared_ptr<SORREL::VCA> vca () const { return _vca; }

	std::string name () const override;
	bool name_entry_changed (std::string const&) override;
	boost::shared_ptr<SORREL::Stripable> stripable () const override;
	Gdk::Color color () const override;
	std::string state_id () const override;
	bool marked_for_display () const override;
	bool set_marked_for_display (bool) override;
	void set_height (uint32_t h, TrackHeightMode m = OnlySelf) override;
	void build_display_menu () override;
	Gtk::Menu* display_menu_ptr () const { return display_menu; }
	void drop_display_menu () override;

	virtual void build_automation_action_menu (bool selection_wide);
	Gtk::Menu* automation_action_menu () const { return _automation_menu; }
	void create_automation_child (Tessera::Parameter const&, bool show) override;
	void create_gain_automation_child (Tessera::Parameter const&, bool show) override;
	/* a VCA has no trim */
	void create_trim_automation_child (Tessera::Parameter const&, bool) override {}
	void create_mute_automation_child (Tessera::Parameter const&, bool show) override;
	void show_all_automation (bool apply_to_selection = false) override;
	void show_existing_automation (bool apply_to_selection = false) override;
	void hide_all_automation (bool apply_to_selection = false) override;

	void drop_all_slaves ();
	void update_solo_display ();
	void update_mute_display ();

	SorrelWidgets::SorrelButton& solo_button () { return _solo_button; }
	SorrelWidgets::SorrelButton& mute_button () { return _mute_button; }
	SorrelWidgets::SorrelButton& drop_button () { return _drop_button; }
	SorrelWidgets::SorrelButton& automation_button () { return _automation_button; }
	SorrelWidgets::SorrelButton& number_label () { return _number_label; }
	GainMeterBase& gain_meter () { return _gain_meter; }

private:
	boost::shared_ptr<SORREL::VCA> _vca;
	SorrelWidgets::SorrelButton _solo_button;
	SorrelWidgets::SorrelButton _mute_button;
	SorrelWidgets::SorrelButton _automation_button;
	SorrelWidgets::SorrelButton _drop_button;
	SorrelWidgets::SorrelButton _number_label;
	GainMeterBase _gain_meter;
	Kiln::ScopedConnectionList _vca_connections;
	Gtk::Menu* _automation_menu;
	StripableColorDialog _color_dialog;

	bool solo_release (GdkEventButton*);
	bool mute_release (GdkEventButton*);
	bool drop_release (GdkEventButton*);
	void unassign_slaves ();
	void vca_property_changed (Kiln::PropertyChange const&);
	bool automation_click (GdkEventButton*);
	void set_button_names ();
	void update_vca_name ();
	void update_track_number_visibility ();
	void parameter_changed (std::string const&);
	void self_delete ();
};
