/* VCAMasterStrip: the strip of one VCA master in the mixer's VCA pane.
 * From the top: free space, the console block of the VCA (fader, mute,
 * solo and spill on a canvas), the gain entry and the automation-mode
 * button of a gain meter bound to the VCA's gain, the masters this master
 * is assigned to (its own VCA assignment row), and a button with the
 * VCA's number. A context click on the number button or the block opens
 * the strip's menu (rename, colour, assign and drop channels, drop all
 * slaves, remove). The strip deletes itself (when idle) once the engine
 * drops the VCA; every strip tells of its end on CatchDeletion.
 *
 * GUI thread only; engine signals arrive through the GUI event loop with
 * an invalidation record for the strip. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/menu.h>
#include <gtkmm/table.h>

#include "controls/eventboxext.h"
#include "controls/sorrel_button.h"
#include "controls/sorrel_spacer.h"
#include "kiln/property_basics.h"
#include "kiln/scoped_connections.h"
#include "kiln/signals.h"

#include "lanes/axis_view.h"
#include "lanes/stripable_color_dialog.h"
#include "mixer/control_slave_ui.h"
#include "strip/gain_meter.h"

class MartenVcaStripCanvas;

namespace SORREL {
class PresentationInfo;
class VCA;
} // namespace SORREL

class VCAMasterStrip : public AxisView, public SorrelWidgets::EventBoxExt
{
public:
	VCAMasterStrip (SORREL::Session*, boost::shared_ptr<SORREL::VCA>);
	~VCAMasterStrip ();

	/* AxisView */
	std::string name () const override;
	Gdk::Color color () const override;
	boost::shared_ptr<SORREL::Stripable> stripable () const override;
	/* "vms-<number>" */
	std::string state_id () const override;
	void set_selected (bool) override;
	bool marked_for_display () const override;
	bool set_marked_for_display (bool) override;
	void apply_strip_scale () override;

	SORREL::PresentationInfo& presentation_info ();
	boost::shared_ptr<SORREL::VCA> vca () const { return _vca; }

	/* context menu */
	void build_context_menu ();
	void start_name_edit ();
	void finish_name_edit (std::string text, int next);
	void start_color_edit ();
	void assign_all_selected ();
	void unassign_all_selected ();
	void drop_all_slaves ();
	void remove ();

	bool number_button_press (GdkEventButton*);
	bool vca_strip_button_press (GdkEventButton*);

	/* the canvas block's size at the strip scale s: (int) (60 s) by
	 * (int) (376 s) */
	static void canvas_size (float s, int& w, int& h);

	static Kiln::Signal1<void, VCAMasterStrip*> CatchDeletion;

	/* widgets other parts and the tests reach */
	GainMeter gain_meter;
	ControlSlaveUI control_slave_ui;
	SorrelWidgets::SorrelButton number_label;
	Gtk::Menu* context_menu () const { return _context_menu; }
	MartenVcaStripCanvas* canvas () const { return _vca_canvas; }
	Gtk::Frame& frame () { return global_frame; }

private:
	void vca_property_changed (Kiln::PropertyChange const&);
	void update_vca_name ();
	void self_delete ();

	boost::shared_ptr<SORREL::VCA> _vca;
	Gtk::Frame global_frame;
	Gtk::VBox global_vpacker;
	Gtk::Table bottom_padding;
	Gtk::Menu* _context_menu;
	Kiln::ScopedConnectionList vca_connections;
	SorrelWidgets::SorrelVSpacer _spacer;
	MartenVcaStripCanvas* _vca_canvas;
	StripableColorDialog _color_picker;
};
