/*
 * Runs a small stack program once for each note and records its result as a new value of one
 * property. Operations push a number (from this note or the one before, the index, the count, a
 * literal or a random draw) or combine the top two. The number left on top is clamped to the
 * target's range and recorded only if it differs from the present value. Too few operands, a zero
 * divisor, an empty stack or a non-finite result skips that note alone.
 */
#include "sorrel/transform.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace SORREL {

Transform::Transform (Program const& p)
	: _program (p)
{
}

double
Transform::value_of (MidiModel::NoteType const& n, Property p)
{
	switch (p) {
	case Property::NoteNumber:
		return n.note ();
	case Property::Velocity:
		return n.velocity ();
	case Property::StartTime:
		return n.time ().to_double ();
	case Property::Length:
		return n.length ().to_double ();
	case Property::Channel:
		return n.channel ();
	}
	return 0;
}

MidiModel::NoteDiffCommand*
Transform::operator() (MidiModel& model, std::vector<MidiModel::NotePtr> const& notes) const
{
	typedef MidiModel::NoteDiffCommand Cmd;
	Cmd* cmd = model.new_note_diff_command ("transform");
	std::mt19937 rng (std::random_device {}());
	std::uniform_real_distribution<double> unit (0.0, 1.0);
	MidiModel::NotePtr prev;
	for (size_t i = 0; i < notes.size (); ++i) {
		MidiModel::NoteType const& n = *notes[i];
		std::vector<double> stack;
		bool ok = true;
		for (Operation const& o : _program.ops) {
			if (o.op == Operation::PUSH) {
				Value const& v = o.value;
				switch (v.source) {
				case Value::THIS_NOTE:
					stack.push_back (value_of (n, v.prop));
					break;
				case Value::PREV_NOTE:
					/* the first note is its own previous one */
					stack.push_back (value_of (prev ? *prev : n, v.prop));
					break;
				case Value::INDEX:
					stack.push_back ((double) i);
					break;
				case Value::N_NOTES:
					stack.push_back ((double) notes.size ());
					break;
				case Value::LITERAL:
					stack.push_back (v.value);
					break;
				case Value::RANDOM:
					stack.push_back (unit (rng));
					break;
				case Value::NOWHERE:
					stack.push_back (0);
					break;
				}
				continue;
			}
			if (stack.size () < 2) {
				ok = false;
				break;
			}
			// The right operand is on top: pushing 10, then 3, then SUB leaves 7.
			const double r = stack.back ();
			stack.pop_back ();
			double& l = stack.back ();
			switch (o.op) {
			case Operation::ADD:
				l += r;
				break;
			case Operation::SUB:
				l -= r;
				break;
			case Operation::MULT:
				l *= r;
				break;
			case Operation::DIV:
			case Operation::MOD:
				if (r == 0) {
					ok = false;
				} else {
					// fmod keeps the sign of the left operand: -7 MOD 3 is -1, not 2.
					l = o.op == Operation::DIV ? l / r : std::fmod (l, r);
				}
				break;
			case Operation::PUSH:
				break;
			}
			if (!ok) {
				break;
			}
		}
		// Set before the test below, so a note that gets no change is still the previous one of
		// the next.
		prev = notes[i];
		if (!ok || stack.empty () || !std::isfinite (stack.back ())) {
			continue;
		}
		const double x = stack.back ();
		switch (_program.prop) {
		case Property::NoteNumber:
		case Property::Velocity:
		case Property::Channel: {
			const long hi = _program.prop == Property::Channel ? 15 : 127;
			// Rounded first, then clamped: 126.6 gives 127 and -3 gives 0.
			const uint8_t to = (uint8_t) std::max (0L, std::min (hi, std::lround (x)));
			if (to != (uint8_t) value_of (n, _program.prop)) {
				cmd->change (notes[i], _program.prop, to);
			}
			break;
		}
		case Property::StartTime:
		case Property::Length: {
			// Held to 0 to 1e9 beats before the conversion; a length is then raised to at least
			// one tick.
			Horolog::Beats b = Horolog::Beats::from_double (std::max (0.0, std::min (x, 1e9)));
			if (_program.prop == Property::Length) {
				b = std::max (b, Horolog::Beats::ticks (1));
			}
			if (b != (_program.prop == Property::StartTime ? n.time () : n.length ())) {
				cmd->change (notes[i], _program.prop, b);
			}
			break;
		}
		}
	}
	return cmd;
}

} // namespace SORREL
