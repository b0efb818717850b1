/* MidiAutomationListBinder: what a memento command of a MIDI controller
 * line holds instead of the line's own list, so that the step outlives
 * the line and can be saved. It keeps a scratch list of the parameter for
 * the command to restore states into, and writes every restored state
 * into the source's model at once (no undo step of its own); an open line
 * follows through the model's change notice. It asks its command to be
 * dropped when the source is destroyed.
 *
 * GUI thread (where the undo history runs); the source's destruction
 * reaches it in the destroying thread. Allocates. */
#pragma once

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <kiln/memento_command.h>
#include <kiln/scoped_connections.h>
#include <tessera/control_list.h>
#include <tessera/parameter.h>

#include "sorrel/automation_list.h"
#include "sorrel/midi_source.h"

namespace SORREL {

class SessionContext;

class MidiAutomationListBinder : public MementoCommandBinder<AutomationList>
{
public:
	/* the kind a saved command names */
	static const std::string type_name_text;

	MidiAutomationListBinder (boost::shared_ptr<MidiSource>, Tessera::Parameter const&);
	~MidiAutomationListBinder () override;

	/* The binder a saved command's node names, or null when the session has
	 * no such MIDI source or the parameter is none of a controller line. */
	static MidiAutomationListBinder* from_state (SessionContext&, XMLNode const&);

	AutomationList& get () const override { return *_list; }
	std::string type_name () const override { return type_name_text; }
	/* "source-id" and "parameter" (the parameter's text form) */
	void add_state (XMLNode*) override;

	Tessera::Parameter const& parameter () const { return _parameter; }

	/* A list of the kind a controller line edits: steps, the parameter's
	 * value range. */
	static AutomationList* new_list (Tessera::Parameter const&);
	static double upper (Tessera::Parameter const&);

	/* Makes the parameter's points in the model those of the list (times
	 * in ticks from the source's start, values rounded into the
	 * parameter's range), at once and without an undo step; false when
	 * they already were. */
	static bool write_to_model (MidiModel&, Tessera::Parameter const&, Tessera::ControlList const&);

private:
	void restored ();

	boost::weak_ptr<MidiSource> _source;
	Tessera::Parameter _parameter;
	std::unique_ptr<AutomationList> _list;
	Kiln::ScopedConnection _source_death_connection;
	Kiln::ScopedConnection _restore_connection;
};

} // namespace SORREL
