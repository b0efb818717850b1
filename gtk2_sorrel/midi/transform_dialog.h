/* TransformDialog: composes one formula that gives the notes a new value
 * of one property: "Set <property> to <value>", then rows of an operator
 * and a value, folded left to right. It offers the formula as a program
 * of the engine's note transform; the editor's transform command applies
 * it. GUI thread only. */
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/spinbutton.h>

#include "sorrel/transform.h"

#include "config/sorrel_dialog.h"

class TransformDialog : public SorrelDialog
{
public:
	TransformDialog ();

	SORREL::Transform::Program get () const;

	struct SourceCols : public Gtk::TreeModelColumnRecord {
		SourceCols ()
		{
			add (source);
			add (label);
		}
		Gtk::TreeModelColumn<int> source;
		Gtk::TreeModelColumn<std::string> label;
	};
	struct PropertyCols : public Gtk::TreeModelColumnRecord {
		PropertyCols ()
		{
			add (property);
			add (label);
		}
		Gtk::TreeModelColumn<int> property;
		Gtk::TreeModelColumn<std::string> label;
	};
	struct OperatorCols : public Gtk::TreeModelColumnRecord {
		OperatorCols ()
		{
			add (op);
			add (label);
		}
		Gtk::TreeModelColumn<int> op;
		Gtk::TreeModelColumn<std::string> label;
	};

	struct Model {
		Model ();
		SourceCols source_cols;
		Glib::RefPtr<Gtk::ListStore> source_list;
		PropertyCols property_cols;
		Glib::RefPtr<Gtk::ListStore> property_list;
		OperatorCols operator_cols;
		Glib::RefPtr<Gtk::ListStore> operator_list;
	};

	/* one operand */
	class ValueChooser : public Gtk::HBox
	{
	public:
		explicit ValueChooser (Model const&);
		void source_changed ();
		void set_target_property (SORREL::Transform::Property);
		void get (std::list<SORREL::Transform::Operation>&) const;
		double get_value () const;
		double get_max () const;

		Model const& model;
		SORREL::Transform::Property target_property;
		Gtk::ComboBox source_combo;
		Gtk::ComboBox property_combo;
		Gtk::SpinButton value_spinner;
		Gtk::Label to_label;
		Gtk::SpinButton max_spinner;
	};

	/* one operation row */
	class OperationChooser : public Gtk::HBox
	{
	public:
		explicit OperationChooser (Model const&);
		void get (std::list<SORREL::Transform::Operation>&) const;
		void remove_clicked ();
		void remove_now ();

		Model const& model;
		Gtk::ComboBox operator_combo;
		ValueChooser value_chooser;
		Gtk::Button remove_button;
	};

	void property_changed ();
	void add_clicked ();

	Gtk::ComboBox& property_combo () { return _property_combo; }
	ValueChooser& value_chooser () { return *_value_chooser; }
	Gtk::VBox& operations_box () { return _operations_box; }
	Gtk::Button& add_row_button () { return _add_button; }

private:
	Model _model;
	Gtk::ComboBox _property_combo;
	ValueChooser* _value_chooser;
	Gtk::VBox _operations_box;
	Gtk::Button _add_button;
};
