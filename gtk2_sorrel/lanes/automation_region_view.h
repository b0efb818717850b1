/* AutomationRegionView: one region on a controller lane: the region's
 * frame with its controller data for the lane's parameter drawn inside
 * as a MIDI automation line. The line's times are ticks from the start of
 * the region's source, which lies at the region's position minus its
 * start; the line shows the part of the source the region plays and
 * follows its moves and trims. A click with the Draw tool while editing
 * contents adds a point, one undo step of the model.
 *
 * GUI thread only. */
#pragma once

#include <memory>

#include <boost/shared_ptr.hpp>

#include "horolog/beats.h"
#include "kiln/scoped_connections.h"
#include "sorrel/midi_source.h"
#include "tessera/control_list.h"
#include "tessera/parameter.h"

#include "lanes/region_view.h"

class AutomationLine;
class AutomationTimeAxisView;
class MidiAutomationLine;
class TicksSamplesConverter;

class AutomationRegionView : public RegionView
{
public:
	AutomationRegionView (SorrelCanvas::Container* parent, AutomationTimeAxisView& lane,
			      boost::shared_ptr<SORREL::Region>, Tessera::Parameter const&, double samples_per_pixel,
			      uint32_t base_color);
	~AutomationRegionView () override;

	void init (bool wait_for_data) override;

	boost::shared_ptr<AutomationLine> get_line () const;
	MidiAutomationLine* midi_line () const { return _line.get (); }
	Tessera::Parameter const& parameter () const { return _parameter; }

	/* a point at when (samples from the source's start) and y (pixels
	 * from the view's top); false when nothing was added */
	bool add_automation_event (SORREL::samplepos_t when, double y, bool with_guard_points = false);
	/* the points that keep the curve as it was around a new point at a time */
	static SORREL::MidiModel::ControlPoints guard_points (SORREL::MidiModel::ControlPoints const&, Horolog::Beats);
	/* a list of the editor's cut buffer (times in samples from its start,
	 * values as heights on a line) put in at the session position pos,
	 * moved on past earlier pastes there; one command added to the
	 * caller's undo step; false without a line or while the engine
	 * writes it */
	bool paste (SORREL::samplepos_t pos, uint32_t paste_count, float times,
		    boost::shared_ptr<Tessera::ControlList const>);

	bool set_position (SORREL::samplepos_t, void* src, double* delta = 0) override;
	void set_height (double) override;
	uint32_t get_fill_color () const override;
	bool canvas_group_event (GdkEvent*) override;
	void reset_width_dependent_items (double pixel_width) override;
	GhostRegion* add_ghost (TimeAxisView&) override { return 0; }
	void entered () override;
	void exited () override;
	void region_resized (Kiln::PropertyChange const&) override;

private:
	void create_line ();
	void mouse_mode_changed ();
	double line_height (double h) const;

	AutomationTimeAxisView& _lane;
	Tessera::Parameter _parameter;
	std::unique_ptr<TicksSamplesConverter> _source_converter;
	boost::shared_ptr<MidiAutomationLine> _line;
	Kiln::ScopedConnection _mouse_mode_connection;
	bool _pressed = false;
};
