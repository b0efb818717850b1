/*
 * Ties an automation list to one controller of a MIDI source, so that restoring the list's state
 * changes the source's notes-and-controllers model. The list's StateChanged leads to restored(),
 * which has write_to_model() bring the model's points in line with the list. add_state() and
 * from_state() save the tie and rebuild it from the source's id and the parameter's symbol.
 */
#include "sorrel/midi_automation_list_binder.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include <kiln/xml++.h>

#include "sorrel/automation_type.h"
#include "sorrel/event_type_map.h"
#include "sorrel/session_context.h"

namespace SORREL {

namespace {

typedef MidiModel::ControlPoint Point;

/* ordered so that two lists of points compare as multisets */
bool
earlier (Point const& a, Point const& b)
{
	return a.time != b.time ? a.time < b.time : a.value < b.value;
}

} // namespace

const std::string MidiAutomationListBinder::type_name_text = "SORREL::MidiAutomationListBinder";

MidiAutomationListBinder::MidiAutomationListBinder (boost::shared_ptr<MidiSource> src, Tessera::Parameter const& p)
	: _source (src)
	, _parameter (p)
	, _list (new_list (p))
{
	/* a weak hold: the history must not keep a source alive */
	if (src) {
		src->destruction_notice.connect_same_thread (_source_death_connection, [this] () { drop_request (); });
	}
	_list->StateChanged.connect_same_thread (_restore_connection, [this] () { restored (); });
}

// Both connected lambdas hold this, so the connections are cut before the members go.
MidiAutomationListBinder::~MidiAutomationListBinder ()
{
	_restore_connection.disconnect ();
	_source_death_connection.disconnect ();
}

// The highest 14-bit pitch bend value, or the highest 7-bit value for the other controllers.
double
MidiAutomationListBinder::upper (Tessera::Parameter const& p)
{
	return p.type () == MidiPitchBenderAutomation ? 16383 : 127;
}

AutomationList*
MidiAutomationListBinder::new_list (Tessera::Parameter const& p)
{
	/* controller data plays as steps: drawn as it sounds */
	AutomationList* l = new AutomationList (p, Tessera::ControlList::Discrete);
	l->set_range (0, upper (p));
	return l;
}

// Null if a property is missing, the parameter is not a control parameter or the session has no
// such MIDI source; otherwise the caller owns the result.
MidiAutomationListBinder*
MidiAutomationListBinder::from_state (SessionContext& s, XMLNode const& node)
{
	std::string id_text, symbol;
	if (!node.get_property ("source-id", id_text) || !node.get_property ("parameter", symbol)) {
		return nullptr;
	}
	Tessera::Parameter const p = EventTypeMap::instance ().from_symbol (symbol);
	if (!MidiModel::is_control_parameter (p)) {
		return nullptr;
	}
	boost::shared_ptr<MidiSource> src =
		boost::dynamic_pointer_cast<MidiSource> (s.source_by_id (Kiln::ID (id_text)));
	return src ? new MidiAutomationListBinder (src, p) : nullptr;
}

void
MidiAutomationListBinder::add_state (XMLNode* node)
{
	boost::shared_ptr<MidiSource> src = _source.lock ();
	// With the source gone, source-id is left out, and from_state() turns such a node down.
	if (src) {
		node->set_property ("source-id", src->id ().to_s ());
	}
	node->set_property ("parameter", EventTypeMap::instance ().to_symbol (_parameter));
}

void
MidiAutomationListBinder::restored ()
{
	if (boost::shared_ptr<MidiSource> src = _source.lock ()) {
		write_to_model (src->model (), _parameter, *_list);
	}
}

// Returns true if the model was changed. The list's points are rounded and limited before they are
// compared, so that unchanged ones match what the model stores: 63.6 becomes 64, and 130 becomes
// 127 unless it is a pitch bend. Times are in ticks, with those below 0 moved to 0.
bool
MidiAutomationListBinder::write_to_model (MidiModel& m, Tessera::Parameter const& p, Tessera::ControlList const& l)
{
	std::vector<Point> have = m.control_points (p);
	std::vector<Point> want;
	const double top = upper (p);
	for (auto const* e : l.events ()) {
		const double v = std::max (0.0, std::min (top, std::round (e->value)));
		want.push_back (
			Point { Horolog::Beats::ticks (std::max<int64_t> (0, std::llround (e->when))), (uint16_t) v });
	}
	std::sort (have.begin (), have.end (), earlier);
	std::sort (want.begin (), want.end (), earlier);
	// Having (0, 10), (480, 20) and wanting (0, 10), (480, 30) puts (480, 20) in gone and (480,
	// 30) in added. set_difference counts duplicates one by one, and needs both sides sorted by
	// earlier().
	std::vector<Point> gone, added;
	std::set_difference (have.begin (), have.end (), want.begin (), want.end (), std::back_inserter (gone),
			     earlier);
	std::set_difference (want.begin (), want.end (), have.begin (), have.end (), std::back_inserter (added),
			     earlier);
	if (gone.empty () && added.empty ()) {
		return false;
	}
	std::unique_ptr<MidiModel::ControlDiffCommand> c (m.new_control_diff_command ("edit controller", p));
	if (!c) {
		return false;
	}
	for (Point const& pt : gone) {
		c->remove (pt);
	}
	for (Point const& pt : added) {
		c->add (pt);
	}
	/* the undo step is the caller's: the model only follows it */
	(*c) ();
	return true;
}

} // namespace SORREL
