/* TimeBars: the bars above the lanes that show time: the four time rulers
 * and their metrics, the marker, range, loop/punch, CD, tempo, meter and
 * video bars (their canvas groups, backgrounds and the rectangles of the
 * new-range drags), the column of labels beside them, and their layout:
 * the bars that show, stacked from the top in a fixed order. Also the
 * scales the rulers last computed, the bars' menu and the ruler dialog.
 * The editor owns it and builds it with its canvas; the canvas owns the
 * items. GUI thread only.
 */
#pragma once

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include "kiln/signals.h"

#include "config/editing.h"
#include "editor/editor_component.h"
#include "editor/ruler_scales.h"

namespace Gtk {
class Menu;
}

namespace SorrelCanvas {
class Container;
class Rectangle;
class Ruler;
} // namespace SorrelCanvas

class RulerDialog;

class TimeBars : public EditorComponent
{
public:
	explicit TimeBars (Editor*);
	~TimeBars ();

	/* the bars' groups in the canvas's horizontally scrolling group, with
	 * their backgrounds and drag rectangles */
	void build_bars (SorrelCanvas::Container* parent);
	/* the rulers above the bars and the labels in their column; after
	 * build_bars */
	void initialize_rulers ();
	/* the bars as their actions say, stacked from the top; false, and
	 * nothing done, while the layout is held back */
	bool update_visibility ();
	void session_set ();
	void session_gone ();
	/* in time-bar units, 2 to 8 */
	void set_video_bar_height (int);
	int video_bar_height () const { return _videotl_bar_height; }
	/* the rulers' and bars' colours, again from the theme */
	void set_colors ();

	SorrelCanvas::Ruler* ruler (ItemType) const;
	/* what the ruler of that type's metric measures in */
	double& ruler_units_per_pixel (ItemType);
	/* the scales the rulers last computed and the timeline they measure */
	RulerScales::State& state () { return _ruler_state; }
	RulerScales::State const& state () const { return _ruler_state; }
	RulerScales::Timebase timebase () const;
	/* set while many bars change at once: one layout at the end */
	bool& layout_suppressed () { return _ruler_layout_suppressed; }
	/* the time bars' menu and the ruler dialog, made on first use and
	 * kept for the program's life */
	Gtk::Menu*& menu_slot () { return _ruler_menu; }
	RulerDialog*& dialog_slot () { return _ruler_dialog; }
	RulerDialog* dialog () const { return _ruler_dialog; }

	/* the marker, range, CD, loop/punch, tempo and meter bars' groups;
	 * null for other types */
	SorrelCanvas::Container* bar_group (ItemType) const;
	SorrelCanvas::Container* time_bars_group () const { return _time_bars_group; }
	SorrelCanvas::Container* videotl_group () const { return _videotl_group; }
	/* what the new-range drags of the marker bars show their range with */
	SorrelCanvas::Rectangle* range_drag_rect () const { return _range_drag_rect; }
	SorrelCanvas::Rectangle* transport_drag_rect () const { return _transport_drag_rect; }
	SorrelCanvas::Rectangle* cd_marker_drag_rect () const { return _cd_marker_drag_rect; }
	/* the labels' column, left of the bars */
	Gtk::EventBox& label_box () { return _time_bars_event_box; }
	Gtk::VBox& label_vbox () { return _time_bars_vbox; }

private:
	class Metric;

	static void setup_ruler_label (Gtk::Label&, double height);
	std::vector<Gtk::Label*> ruler_labels ();

	/* before the labels: these go after them */
	Gtk::EventBox _time_bars_event_box;
	Gtk::VBox _time_bars_vbox;
	Gtk::Label _minsec_label;
	Gtk::Label _bbt_label;
	Gtk::Label _timecode_label;
	Gtk::Label _samples_label;
	Gtk::Label _tempo_label;
	Gtk::Label _meter_label;
	Gtk::Label _mark_label;
	Gtk::Label _range_mark_label;
	Gtk::Label _transport_mark_label;
	Gtk::Label _cd_mark_label;
	Gtk::Label _videotl_label;
	int _videotl_bar_height = 4;

	/* the rulers hold their metrics: these go after the canvas */
	std::unique_ptr<Metric> _timecode_metric;
	std::unique_ptr<Metric> _samples_metric;
	std::unique_ptr<Metric> _minsec_metric;
	std::unique_ptr<Metric> _bbt_metric;
	RulerScales::State _ruler_state;
	SorrelCanvas::Ruler* timecode_ruler = nullptr;
	SorrelCanvas::Ruler* samples_ruler = nullptr;
	SorrelCanvas::Ruler* minsec_ruler = nullptr;
	SorrelCanvas::Ruler* bbt_ruler = nullptr;

	SorrelCanvas::Container* _time_bars_group = nullptr;
	SorrelCanvas::Container* _cd_marker_group = nullptr;
	SorrelCanvas::Container* _videotl_group = nullptr;
	SorrelCanvas::Container* _marker_group = nullptr;
	SorrelCanvas::Container* _transport_marker_group = nullptr;
	SorrelCanvas::Container* _range_marker_group = nullptr;
	SorrelCanvas::Container* _tempo_group = nullptr;
	SorrelCanvas::Container* _meter_group = nullptr;
	SorrelCanvas::Rectangle* _meter_bar = nullptr;
	SorrelCanvas::Rectangle* _tempo_bar = nullptr;
	SorrelCanvas::Rectangle* _range_marker_bar = nullptr;
	SorrelCanvas::Rectangle* _transport_marker_bar = nullptr;
	SorrelCanvas::Rectangle* _marker_bar = nullptr;
	SorrelCanvas::Rectangle* _cd_marker_bar = nullptr;
	SorrelCanvas::Rectangle* _cd_marker_drag_rect = nullptr;
	SorrelCanvas::Rectangle* _range_drag_rect = nullptr;
	SorrelCanvas::Rectangle* _transport_drag_rect = nullptr;

	Gtk::Menu* _ruler_menu = nullptr;
	RulerDialog* _ruler_dialog = nullptr;
	bool _ruler_layout_suppressed = false;
	Kiln::ScopedConnectionList _ruler_connections;
};
