/* MidiAutomationLine: the controller data of one MIDI region (one
 * controller, the bender or channel pressure on one channel) drawn and
 * edited as an automation line inside the region's view on a controller
 * lane.
 *
 * The points live in the region's source model; the line draws a list of
 * its own that mirrors them, times in ticks from the source's start. The
 * line's edits (drags, removals, a value typed in) change that list as for
 * every line; each change reaches the model in the next idle turn, and a
 * change of the model (a point added by a click, undo, a recording) comes
 * back the same way. Its undo steps hold the list's states but are bound
 * to the source's model, so they outlive the line and are saved. Values are
 * the controller's own (0 to 127, the bender 0 to 16383). The list's
 * automation state and interpolation are the model's settings of the
 * parameter, which decide what plays: set on the list, they go to the model
 * at once, and the model's changes come back.
 *
 * TicksSamplesConverter: ticks from a point on the timeline to samples
 * from it, and back, through the session's tempo map.
 *
 * GUI thread only. */
#pragma once

#include <boost/shared_ptr.hpp>
#include <sigc++/connection.h>

#include "kiln/scoped_connections.h"
#include "sorrel/midi_source.h"
#include "sorrel/types.h"
#include "tessera/parameter.h"

#include "lanes/automation_line.h"

namespace SORREL {
class MidiRegion;
class TempoMap;
} // namespace SORREL

class TicksSamplesConverter : public Tessera::TimeConverter<double, SORREL::samplepos_t>
{
public:
	TicksSamplesConverter (SORREL::TempoMap const& map, SORREL::samplepos_t origin)
		: _map (map)
		, _origin (origin)
	{
	}
	SORREL::samplepos_t to (double ticks) const override;
	double from (SORREL::samplepos_t samples) const override;
	void set_origin (SORREL::samplepos_t o) { _origin = o; }
	SORREL::samplepos_t origin () const { return _origin; }

private:
	SORREL::TempoMap const& _map;
	SORREL::samplepos_t _origin;
};

class MidiAutomationLine : public AutomationLine
{
public:
	/* the converter stays the caller's and outlives the line */
	MidiAutomationLine (std::string const& name, TimeAxisView& lane, SorrelCanvas::Item& parent,
			    boost::shared_ptr<SORREL::MidiRegion>, Tessera::Parameter const&,
			    TicksSamplesConverter* converter);
	~MidiAutomationLine () override;

	/* a value range and scale that fit the parameter */
	static SORREL::ParameterDescriptor describe (Tessera::Parameter const&);
	static boost::shared_ptr<SORREL::AutomationList> new_list (Tessera::Parameter const&);

	/* a controller's value by the name the lane's instrument gives it */
	std::string get_verbose_cursor_string (double fraction) const override;

	/* where the source starts on the timeline */
	SORREL::samplepos_t origin () const override;

	boost::shared_ptr<SORREL::MidiRegion> region () const { return _region; }
	Tessera::Parameter const& parameter () const { return _parameter; }
	/* the region's model; null without a MIDI source */
	SORREL::MidiModel* model () const;

	/* the list as the model has it now, at once */
	void load_from_model ();
	/* the model as the list has it now, at once; false when it was already */
	bool push_to_model ();

	MementoCommandBinder<SORREL::AutomationList>* memento_command_binder () override;

private:
	void model_changed ();
	void list_edited ();
	/* the list's state and style from the model, and back */
	void load_settings ();
	void push_settings ();

	boost::shared_ptr<SORREL::MidiRegion> _region;
	Tessera::Parameter _parameter;
	TicksSamplesConverter* _converter;
	bool _loading;
	sigc::connection _idle_push;
	sigc::connection _idle_load;
	Kiln::ScopedConnectionList _model_connections;
	Kiln::ScopedConnectionList _mirror_connections;
};
