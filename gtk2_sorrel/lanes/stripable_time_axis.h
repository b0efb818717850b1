/* StripableTimeAxisView: the lane base of anything the engine shows as a
 * strip (track, bus, VCA master): the bound stripable, redraw requests
 * that travel through the stripable's GUI-change signal to the editor's
 * lane list, and following the editor's zoom. It keeps the automation
 * child lanes by parameter, with the fader, trim and mute ones and their
 * menu items, and shows or hides them all at once. Abstract; GUI thread
 * only.
 */
#pragma once

#include <map>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>

#include "tessera/parameter.h"

#include "lanes/time_axis_view.h"

class AutomationTimeAxisView;

class StripableTimeAxisView : public TimeAxisView
{
public:
	StripableTimeAxisView (PublicEditor&, SORREL::Session*, SorrelCanvas::Canvas&);
	~StripableTimeAxisView () override;

	boost::shared_ptr<SORREL::Stripable> stripable () const override { return bound_stripable; }
	void set_samples_per_pixel (double) override;

	/* once per lane, when it is bound to its engine object */
	void set_stripable (boost::shared_ptr<SORREL::Stripable>);
	void reset_samples_per_pixel ();
	/* asks the editor to lay its lanes out again */
	void request_redraw ();

	/* automation child lanes */
	typedef std::map<Tessera::Parameter, boost::shared_ptr<AutomationTimeAxisView>> AutomationTracks;
	AutomationTracks const& automation_tracks () const { return _automation_tracks; }
	boost::shared_ptr<AutomationTimeAxisView> automation_child (Tessera::Parameter const&) const;
	virtual Gtk::CheckMenuItem* automation_child_menu_item (Tessera::Parameter const&);
	/* a saved "visible" of the child lane wins over show */
	void add_automation_child (Tessera::Parameter const&, boost::shared_ptr<AutomationTimeAxisView>,
				   bool show = true);
	/* make the child lane of a parameter the lane knows */
	virtual void create_automation_child (Tessera::Parameter const&, bool shown) = 0;
	virtual void create_gain_automation_child (Tessera::Parameter const&, bool shown) = 0;
	virtual void create_trim_automation_child (Tessera::Parameter const&, bool shown) = 0;
	virtual void create_mute_automation_child (Tessera::Parameter const&, bool shown) = 0;
	virtual void show_all_automation (bool apply_to_selection = false);
	virtual void show_existing_automation (bool apply_to_selection = false);
	virtual void hide_all_automation (bool apply_to_selection = false);
	void update_gain_track_visibility ();
	void update_trim_track_visibility ();
	void update_mute_track_visibility ();
	boost::shared_ptr<AutomationTimeAxisView> gain_track () const { return _gain_track; }
	boost::shared_ptr<AutomationTimeAxisView> trim_track () const { return _trim_track; }
	boost::shared_ptr<AutomationTimeAxisView> mute_track () const { return _mute_track; }

protected:
	/* the automation menus' Show All/Show Existing/Hide All items, and the
	 * check items of the fader, trim and mute lanes the lane has */
	void add_show_hide_automation_items (Gtk::Menu&, bool for_selection);
	void add_fixed_automation_items (Gtk::Menu&, bool single);
	void automation_track_hidden (Tessera::Parameter);
	void update_track_visibility (boost::shared_ptr<AutomationTimeAxisView> const&, Gtk::CheckMenuItem*);
	/* the number label's width: the session's track number digits (at
	 * least 2) and two more, in the label's characters, made even */
	void size_number_label (Gtk::Widget& label) const;

	AutomationTracks _automation_tracks;
	boost::shared_ptr<AutomationTimeAxisView> _gain_track;
	boost::shared_ptr<AutomationTimeAxisView> _trim_track;
	boost::shared_ptr<AutomationTimeAxisView> _mute_track;
	/* the menu's items, while the menu lives */
	Gtk::CheckMenuItem* _gain_automation_item;
	Gtk::CheckMenuItem* _trim_automation_item;
	Gtk::CheckMenuItem* _mute_automation_item;
	std::map<Tessera::Parameter, Gtk::CheckMenuItem*> _main_automation_menu_map;

	boost::shared_ptr<SORREL::Stripable> bound_stripable;
	SorrelCanvas::Canvas& lane_canvas;
	/* set around batch operations: no redraw requests of their own */
	bool suppress_redraw;
};
