/*
 * Turns the choices in the dialog into a small stack program for the note transform. A shared
 * Model supplies the rows of the combo boxes and stores an integer beside each label, which is
 * later cast back to an engine enum. ValueChooser::get appends operations that leave one value on
 * the stack, and OperationChooser::get appends such a value followed by its operator.
 * TransformDialog::get runs the first chooser and then the rows in box order, so the formula folds
 * from left to right.
 */
#include "midi/transform_dialog.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/image.h>
#include <gtkmm/stock.h>

#include "horolog/beats.h"

#include "config/i18n.h"

using SORREL::Transform;
typedef Transform::Property Property;

namespace {

// Entry i is stored in the list as i + 1 and cast to Operation::Operator, so the order must follow
// that enum. The closing 0 ends the fill loop.
char const* const operator_labels[] = { "+", "-", "*", "/", "mod", 0 };

void
set_spinner_for (Gtk::SpinButton& spin, Property p)
{
	struct Range {
		double lower, upper, step, page;
		unsigned digits;
	};
	// Indexed by the integer value of the property, so the rows must keep the enum's order.
	// Channels are shown as 1 to 16; ValueChooser::get_value takes the one off.
	const Range ranges[] = {
		{ 1, 127, 1, 10, 0 },             // note number
		{ 1, 127, 1, 10, 0 },             // velocity
		{ 0, 1024, 0.125, 1, 2 },         // start time, beats
		{ 1.0 / 64, 32, 1.0 / 64, 1, 2 }, // length, beats
		{ 1, 16, 1, 10, 0 },              // channel
	};
	if ((int) p >= 0 && (int) p <= 4) {
		Range const& r = ranges[(int) p];
		Gtk::Adjustment* a = spin.get_adjustment ();
		a->set_lower (r.lower);
		a->set_upper (r.upper);
		a->set_step_increment (r.step);
		a->set_page_increment (r.page);
		spin.set_digits (r.digits);
	}
	// A value left over from the former range is pulled into the new one: 100 becomes 16 when the
	// spinner switches to channels.
	Gtk::Adjustment* a = spin.get_adjustment ();
	spin.set_value (std::max (a->get_lower (), std::min (a->get_upper (), spin.get_value ())));
}

// The source decides which argument counts: callers pass a literal with LITERAL and a property
// with THIS_NOTE or PREV_NOTE, and leave the defaults for the rest.
Transform::Operation
push (Transform::Value::Source s, double literal = 0, Property p = Property::NoteNumber)
{
	Transform::Operation o;
	o.op = Transform::Operation::PUSH;
	o.value.source = s;
	o.value.value = literal;
	o.value.prop = p;
	return o;
}

Transform::Operation
op (Transform::Operation::Operator x)
{
	Transform::Operation o;
	o.op = x;
	return o;
}

/* a literal carries the value the target property can hold: whole ticks
 * for a time (the part of a tick cut off), whole numbers otherwise */
double
literal_for (Property p, double v)
{
	switch (p) {
	case Property::StartTime:
	case Property::Length:
		return std::trunc (v * Horolog::Beats::PPQN) / Horolog::Beats::PPQN;
	default:
		return (double) std::lround (v);
	}
}

// Gives 0 when no row is active. For a property that is also the number of the first row, note
// number.
int
active (Gtk::ComboBox const& c, Gtk::TreeModelColumn<int> const& col)
{
	Gtk::TreeModel::const_iterator i = c.get_active ();
	return i ? (*i)[col] : 0;
}

} // namespace

TransformDialog::Model::Model ()
	: source_list (Gtk::ListStore::create (source_cols))
	, property_list (Gtk::ListStore::create (property_cols))
	, operator_list (Gtk::ListStore::create (operator_cols))
{
	static char const* source_labels[7] = { 0 };
	static char const* property_labels[6] = { 0 };
	static std::string steps;
	// The labels are translated once, when the first Model is built, and reused by later ones.
	// Each array has one slot more than it has labels, and that null ends the loops below.
	if (!source_labels[0]) {
		source_labels[0] = _ ("this note's");
		source_labels[1] = _ ("the previous note's");
		source_labels[2] = _ ("this note's index");
		source_labels[3] = _ ("the number of notes");
		source_labels[4] = _ ("exactly");
		source_labels[5] = _ ("a random number from");
		property_labels[0] = _ ("note number");
		property_labels[1] = _ ("velocity");
		property_labels[2] = _ ("start time");
		property_labels[3] = _ ("length");
		property_labels[4] = _ ("channel");
		steps = _ ("equal steps from");
	}
	for (int i = 0; source_labels[i]; ++i) {
		Gtk::TreeModel::Row row = *source_list->append ();
		// Cast back to Value::Source in ValueChooser::get, so the labels must follow the enum from
		// 1 on: "exactly" at index 4 is stored as 5 and has to be LITERAL.
		row[source_cols.source] = i + 1;
		row[source_cols.label] = source_labels[i];
	}
	Gtk::TreeModel::Row row = *source_list->append ();
	// Equal steps have no source of their own, so NOWHERE marks them in the list.
	// ValueChooser::get expands the marker into several operations and does not push it.
	row[source_cols.source] = (int) Transform::Value::NOWHERE;
	row[source_cols.label] = steps;
	for (int i = 0; property_labels[i]; ++i) {
		Gtk::TreeModel::Row r = *property_list->append ();
		r[property_cols.property] = i;
		r[property_cols.label] = property_labels[i];
	}
	for (int i = 0; operator_labels[i]; ++i) {
		Gtk::TreeModel::Row r = *operator_list->append ();
		r[operator_cols.op] = i + 1;
		r[operator_cols.label] = operator_labels[i];
	}
}

/* ---- ValueChooser ---- */

TransformDialog::ValueChooser::ValueChooser (Model const& m)
	: Gtk::HBox (false, 4)
	, model (m)
	, target_property (Property::Velocity)
	, source_combo (Glib::RefPtr<Gtk::TreeModel> (m.source_list))
	, property_combo (Glib::RefPtr<Gtk::TreeModel> (m.property_list))
	, value_spinner ()
	, to_label (" to ")
	, max_spinner ()
{
	source_combo.pack_start (m.source_cols.label);
	property_combo.pack_start (m.property_cols.label);
	source_combo.signal_changed ().connect (sigc::mem_fun (*this, &ValueChooser::source_changed));
	pack_start (source_combo, false, false);
	pack_start (property_combo, false, false);
	pack_start (value_spinner, false, false);
	pack_start (to_label, false, false);
	pack_start (max_spinner, false, false);
	// This has to come before source_changed, which hides the widgets the chosen source does not
	// use; a later show_all would bring them back.
	show_all ();
	source_combo.set_active (4);
	property_combo.set_active (1);
	// The range is set before the value, because set_value keeps to the spinner's current bounds.
	set_target_property (Property::Velocity);
	max_spinner.set_value (127);
	source_changed ();
}

void
TransformDialog::ValueChooser::set_target_property (Property p)
{
	target_property = p;
	set_spinner_for (value_spinner, p);
	set_spinner_for (max_spinner, p);
}

// Hides the three value widgets, then shows what the source needs. The default case serves this
// note and the previous note, which read a property. Call it again after any show_all.
void
TransformDialog::ValueChooser::source_changed ()
{
	value_spinner.hide ();
	to_label.hide ();
	max_spinner.hide ();
	const int s = active (source_combo, model.source_cols.source);
	switch (s) {
	case Transform::Value::LITERAL:
		value_spinner.show ();
		property_combo.hide ();
		break;
	case Transform::Value::RANDOM:
	case Transform::Value::NOWHERE:
		value_spinner.show ();
		to_label.show ();
		max_spinner.show ();
		property_combo.hide ();
		break;
	case Transform::Value::INDEX:
	case Transform::Value::N_NOTES:
		property_combo.hide ();
		break;
	default:
		property_combo.show ();
		break;
	}
}

// Channels are shown from 1 but go into the program counted from 0, so 16 becomes 15.
double
TransformDialog::ValueChooser::get_value () const
{
	return value_spinner.get_value () - (target_property == Property::Channel ? 1 : 0);
}

double
TransformDialog::ValueChooser::get_max () const
{
	return max_spinner.get_value () - (target_property == Property::Channel ? 1 : 0);
}

void
TransformDialog::ValueChooser::get (std::list<Transform::Operation>& ops) const
{
	typedef Transform::Value V;
	typedef Transform::Operation O;
	const V::Source s = (V::Source) active (source_combo, model.source_cols.source);
	if (s == V::RANDOM) {
		const double v = get_value (), m = get_max ();
		// The two ends may be given in either order: 100 and 20 yield lo 20 and range 80, and the
		// program computes random * 80 + 20.
		const double lo = std::min (v, m), range = std::max (v, m) - lo;
		ops.push_back (push (V::RANDOM));
		ops.push_back (push (V::LITERAL, range));
		ops.push_back (op (O::MULT));
		ops.push_back (push (V::LITERAL, lo));
		ops.push_back (op (O::ADD));
	} else if (s == V::NOWHERE) {
		const double first = get_value (), last = get_max ();
		// Computes index * (last - first) / (count - 1) + first. For five notes with indices 0 to
		// 4, going from 20 to 100, this gives 20, 40, 60, 80, 100. The ends are not sorted, so a
		// falling series works too.
		ops.push_back (push (V::INDEX));
		ops.push_back (push (V::LITERAL, last - first));
		ops.push_back (op (O::MULT));
		ops.push_back (push (V::N_NOTES));
		ops.push_back (push (V::LITERAL, 1.0));
		ops.push_back (op (O::SUB));
		ops.push_back (op (O::DIV));
		ops.push_back (push (V::LITERAL, first));
		ops.push_back (op (O::ADD));
	} else if (s == V::THIS_NOTE || s == V::PREV_NOTE) {
		// The property read here is chosen in this row and may differ from the one being set.
		ops.push_back (push (s, 0, (Property) active (property_combo, model.property_cols.property)));
	} else if (s == V::LITERAL) {
		ops.push_back (push (s, literal_for (target_property, get_value ())));
	} else {
		ops.push_back (push (s));
	}
}

/* ---- OperationChooser ---- */

TransformDialog::OperationChooser::OperationChooser (Model const& m)
	: Gtk::HBox (false, 0)
	, model (m)
	, operator_combo (Glib::RefPtr<Gtk::TreeModel> (m.operator_list))
	, value_chooser (m)
{
	operator_combo.pack_start (m.operator_cols.label);
	remove_button.add (*Gtk::manage (new Gtk::Image (Gtk::Stock::REMOVE, Gtk::ICON_SIZE_BUTTON)));
	remove_button.signal_clicked ().connect (sigc::mem_fun (*this, &OperationChooser::remove_clicked));
	pack_start (operator_combo, false, false);
	pack_start (value_chooser, false, false);
	pack_start (*Gtk::manage (new Gtk::Label (" ")), true, true);
	pack_start (remove_button, false, false);
	operator_combo.set_active (0);
	value_chooser.source_combo.set_active (0);
	// show_all also reveals the widgets that were hidden for "this note's", hence the second
	// source_changed below. The 1 set in between waits in the hidden spinner until "exactly" is
	// chosen.
	show_all ();
	value_chooser.value_spinner.set_value (1);
	value_chooser.source_changed ();
}

void
TransformDialog::OperationChooser::get (std::list<Transform::Operation>& ops) const
{
	// Operand first, operator second: the result so far already lies on the stack below the new
	// value.
	value_chooser.get (ops);
	ops.push_back (op ((Transform::Operation::Operator) active (operator_combo, model.operator_cols.op)));
}

void
TransformDialog::OperationChooser::remove_clicked ()
{
	/* out of the button's own click first: the removal destroys the row */
	hide ();
	Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &OperationChooser::remove_now));
}

void
TransformDialog::OperationChooser::remove_now ()
{
	if (Gtk::Container* box = get_parent ()) {
		// Rows are made with Gtk::manage, so leaving the box destroys this object; nothing may
		// touch it afterwards.
		box->remove (*this);
	}
}

/* ---- TransformDialog ---- */

TransformDialog::TransformDialog ()
	: SorrelDialog (_ ("Transform"), false, false)
	, _property_combo (Glib::RefPtr<Gtk::TreeModel> (_model.property_list))
	, _value_chooser (Gtk::manage (new ValueChooser (_model)))
	, _operations_box (false, 0)
{
	// The combos and choosers use the lists in _model, so it must stay declared before them.
	_property_combo.pack_start (_model.property_cols.label);
	_property_combo.set_active (1);
	_property_combo.signal_changed ().connect (sigc::mem_fun (*this, &TransformDialog::property_changed));

	Gtk::HBox* first = Gtk::manage (new Gtk::HBox (false, 0));
	first->pack_start (*Gtk::manage (new Gtk::Label (_ ("Set "))), false, false);
	first->pack_start (_property_combo, false, false);
	first->pack_start (*Gtk::manage (new Gtk::Label (_ (" to "))), false, false);
	first->pack_start (*_value_chooser, false, false);
	_value_chooser->set_target_property (Property::Velocity);
	_value_chooser->source_combo.set_active (0);

	_add_button.add (*Gtk::manage (new Gtk::Image (Gtk::Stock::ADD, Gtk::ICON_SIZE_BUTTON)));
	_add_button.signal_clicked ().connect (sigc::mem_fun (*this, &TransformDialog::add_clicked));
	Gtk::HBox* add_box = Gtk::manage (new Gtk::HBox ());
	add_box->pack_start (_add_button, false, false);

	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (*first, false, false);
	get_vbox ()->pack_start (_operations_box, false, false);
	get_vbox ()->pack_start (*add_box, false, false);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (_ ("Transform"), Gtk::RESPONSE_OK);

	show_all ();
	_value_chooser->source_changed ();
}

// The operators have no precedence. "Exactly 100" with the rows "+ exactly 5" and "* exactly 2"
// becomes push 100, push 5, ADD, push 2, MULT, which is (100 + 5) * 2 = 210.
Transform::Program
TransformDialog::get () const
{
	Transform::Program p;
	p.prop = (Property) active (_property_combo, _model.property_cols.property);
	_value_chooser->get (p.ops);
	for (Gtk::Widget const* w : _operations_box.get_children ()) {
		if (OperationChooser const* row = dynamic_cast<OperationChooser const*> (w)) {
			row->get (p.ops);
		}
	}
	return p;
}

void
TransformDialog::property_changed ()
{
	_value_chooser->set_target_property ((Property) active (_property_combo, _model.property_cols.property));
}

void
TransformDialog::add_clicked ()
{
	// The box takes over the managed row, and the row's constructor has already shown what it
	// needs, so no show call follows here.
	OperationChooser* row = Gtk::manage (new OperationChooser (_model));
	_operations_box.pack_start (*row, false, false);
}
