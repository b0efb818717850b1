/* Transform: gives notes a new value of one property from a small stack
 * program, as one note diff command of the notes' model.
 *
 * The program runs once per note, in order: a push evaluates its value
 * (a property of this note or of the previous one, the note's index among
 * those given, their count, a literal or a random number in [0, 1)) and
 * pushes it; an operator pops the right and then the left operand and
 * pushes left op right. The top of the stack is the note's new value,
 * kept within the property's range (numbers and velocities 0 to 127,
 * channels 0 to 15, starts from 0, lengths of at least a tick). Times are
 * counted in beats. A division or modulo by zero, or a program that leaves
 * nothing, leaves the note as it was.
 *
 * GUI thread, like the commands it makes. */
#pragma once

#include <list>
#include <vector>

#include "sorrel/midi_model.h"

namespace SORREL {

class Transform
{
public:
	typedef MidiModel::NoteDiffCommand::Property Property;

	struct Value {
		enum Source {
			NOWHERE = 0,
			THIS_NOTE = 1,
			PREV_NOTE = 2,
			INDEX = 3,
			N_NOTES = 4,
			LITERAL = 5,
			RANDOM = 6,
		};
		Source source = NOWHERE;
		double value = 0; // the literal
		Property prop = Property::NoteNumber;
	};

	struct Operation {
		enum Operator { PUSH = 0, ADD = 1, SUB = 2, MULT = 3, DIV = 4, MOD = 5 };
		Operator op = PUSH;
		Value value;
	};

	struct Program {
		Property prop = Property::Velocity;
		std::list<Operation> ops;
	};

	explicit Transform (Program const&);

	/* A command named "transform" of the notes given, in the order given. */
	MidiModel::NoteDiffCommand* operator() (MidiModel&, std::vector<MidiModel::NotePtr> const&) const;

	/* a property of a note as a number (times in beats) */
	static double value_of (MidiModel::NoteType const&, Property);

private:
	Program _program;
};

} // namespace SORREL
