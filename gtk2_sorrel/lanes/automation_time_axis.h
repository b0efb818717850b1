/* AutomationTimeAxisView: the editor lane that shows and edits the
 * automation of one parameter of a track, bus or VCA (or of one of its
 * processors), always the child lane of that stripable's lane. Its header
 * holds a hide button, the parameter's name, the automation-state dropdown
 * and a controller of the value; its canvas holds a background and the
 * lane's own automation line, drawn over the whole lane from the
 * control's list.
 *
 * The lane shows and sets the list's automation state and interpolation,
 * offers them in its menu with Hide and Clear, adds a point where the user
 * clicks and selects points by rubber band; every change of automation
 * data is an undo step (a MementoCommand of the list).
 *
 * GUI state under "automation <stripable id> <type>/<id>/<channel>" for a
 * stripable's own parameter, "automation <control id>" for a processor's:
 * "height", "visible". GUI thread only. */
#pragma once

#include <limits>
#include <list>
#include <string>

#include <boost/shared_ptr.hpp>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/radiomenuitem.h>

#include "controls/sorrel_button.h"
#include "controls/sorrel_dropdown.h"
#include "kiln/id.h"
#include "sorrel/automation_list.h"
#include "sorrel/types.h"
#include "tessera/parameter.h"

#include "config/editing.h"
#include "lanes/time_axis_view.h"

class AutomationController;
class AutomationLine;
class AutomationStreamView;
class ItemCounts;
struct PasteContext;
class Selection;

namespace SORREL {
class Automatable;
class AutomationControl;
class Stripable;
} // namespace SORREL

class AutomationTimeAxisView : public TimeAxisView
{
public:
	AutomationTimeAxisView (SORREL::Session*, boost::shared_ptr<SORREL::Stripable>,
				boost::shared_ptr<SORREL::Automatable>, boost::shared_ptr<SORREL::AutomationControl>,
				Tessera::Parameter, PublicEditor&, TimeAxisView& parent, bool show_regions,
				SorrelCanvas::Canvas&, std::string const& name, std::string const& plug_name = "");
	~AutomationTimeAxisView () override;

	/* identity */
	std::string name () const override { return _display_name; }
	Gdk::Color color () const override;
	boost::shared_ptr<SORREL::Stripable> stripable () const override { return _stripable; }
	boost::shared_ptr<SORREL::AutomationControl> control () const override { return _control; }
	boost::shared_ptr<SORREL::Automatable> automatable () const { return _automatable; }
	std::string state_id () const override;
	static bool parse_state_id (std::string const&, Kiln::ID&, bool& has_parameter, Tessera::Parameter&);
	Tessera::Parameter parameter () const { return _parameter; }
	bool can_edit_name () const override { return false; }
	/* shown, it gets the ghosts of its parent's region views it lacks */
	bool set_marked_for_display (bool) override;
	bool propagate_time_selection () const override;
	int set_state (XMLNode const&, int) { return 0; }
	int set_state_2X (XMLNode const&, int);

	/* height and pointer */
	void set_height (uint32_t h, TrackHeightMode m = OnlySelf) override;
	void set_samples_per_pixel (double) override;
	void entered () override;
	void exited () override;
	void route_going_away ();

	/* state, interpolation and menu */
	std::string automation_state_off_string () const;
	void automation_state_changed ();
	void set_automation_state (SORREL::AutoState);
	void build_display_menu () override;
	void set_interpolation (Tessera::ControlList::InterpolationStyle);
	void interpolation_changed (Tessera::ControlList::InterpolationStyle);
	void hide_clicked ();
	void clear_clicked ();

	/* editing */
	void add_line (boost::shared_ptr<AutomationLine>);
	void clear_lines ();
	boost::shared_ptr<AutomationLine> line () const { return _line; }
	/* the views of the track's regions, on a lane whose data they hold */
	AutomationStreamView* region_container () const { return _view; }
	bool shows_regions () const { return _shows_regions; }
	SorrelCanvas::Rectangle* base_item () const { return _base_rect; }
	std::list<boost::shared_ptr<AutomationLine>> lines () const;
	bool has_automation () const;
	void add_automation_event (GdkEvent*, SORREL::samplepos_t, double y, bool with_guard_points);
	void get_selectables (SORREL::samplepos_t start, SORREL::samplepos_t end, double top, double bottom,
			      std::list<Selectable*>&, bool within = false) override;
	void get_inverted_selectables (Selection&, std::list<Selectable*>&) override;
	void set_selected_points (PointSelection&) override;
	void color_handler ();
	/* over the selection's first time range, each change one undo step
	 * (the caller brackets them); cut and copy put the lists taken, as
	 * heights on the line, into the editor's cut buffer */
	void cut_copy_clear (Selection&, Editing::CutCopyOp);
	/* only over from to to, session positions */
	void cut_copy_clear_one (AutomationLine&, Selection&, Editing::CutCopyOp, SORREL::samplepos_t from = 0,
				 SORREL::samplepos_t to = std::numeric_limits<SORREL::samplepos_t>::max ());
	/* the buffer's next list of this lane's parameter (with greedy, its
	 * only list of any kind) pasted at pos; false when none fits or the
	 * engine writes the list */
	bool paste (SORREL::samplepos_t pos, Selection const& cut_buffer, PasteContext&, int32_t sub_num);
	bool paste_one (SORREL::samplepos_t pos, uint32_t paste_count, float times, Selection const& cut_buffer,
			ItemCounts&, bool greedy);

	/* header parts */
	SorrelWidgets::SorrelDropdown& state_dropdown () { return _state_dropdown; }
	SorrelWidgets::SorrelButton& hide_button () { return _hide_button; }
	boost::shared_ptr<AutomationController> controller () const { return _controller; }
	Gtk::Menu* display_menu_widget () const { return display_menu; }
	Gtk::CheckMenuItem* state_item (SORREL::AutoState) const;
	Gtk::RadioMenuItem* interpolation_item (Tessera::ControlList::InterpolationStyle) const;

private:
	boost::shared_ptr<Tessera::ControlList> cut_buffer_list (Selection const&, ItemCounts const&,
								 bool greedy) const;

	boost::shared_ptr<SORREL::Stripable> _stripable;
	boost::shared_ptr<SORREL::AutomationControl> _control;
	boost::shared_ptr<SORREL::Automatable> _automatable;
	boost::shared_ptr<AutomationController> _controller;
	Tessera::Parameter _parameter;
	SorrelCanvas::Rectangle* _base_rect;
	boost::shared_ptr<AutomationLine> _line;
	std::string _display_name;
	bool _height_never_set;
	SorrelWidgets::SorrelButton _hide_button;
	SorrelWidgets::SorrelDropdown _state_dropdown;
	Gtk::CheckMenuItem* _manual_item;
	Gtk::CheckMenuItem* _play_item;
	Gtk::CheckMenuItem* _touch_item;
	Gtk::CheckMenuItem* _write_item;
	Gtk::CheckMenuItem* _latch_item;
	Gtk::RadioMenuItem* _discrete_item;
	Gtk::RadioMenuItem* _linear_item;
	Gtk::RadioMenuItem* _logarithmic_item;
	Gtk::RadioMenuItem* _exponential_item;
	bool _shows_regions;
	AutomationStreamView* _view;
	bool _updating_state_items;
	bool _updating_mode_items;
	Kiln::ScopedConnectionList _line_list_connections;
	Kiln::ScopedConnectionList _stripable_drop_connection;

	/* the MIDI channel-message parameters: no write modes */
	bool midi_channel_parameter () const;
	SORREL::AutoState current_state () const;
};
