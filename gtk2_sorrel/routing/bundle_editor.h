/* BundleEditor: the dialog that edits one user bundle, its name and
 * direction above a BundleEditorMatrix, the routing grid whose cells put
 * a port into one of the bundle's channels (or take it out).
 * NameChannelDialog asks for the name of a channel being added or
 * renamed. Each runs modally for one run () and goes when it returns.
 *
 * GUI thread only; building them allocates their widgets.
 */
#pragma once

#include <boost/shared_ptr.hpp>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>

#include "sorrel/bundle.h"

#include "config/sorrel_dialog.h"
#include "routing/port_matrix.h"

class BundleEditorMatrix : public PortMatrix
{
public:
	BundleEditorMatrix (Gtk::Window* parent, SORREL::Session*, boost::shared_ptr<SORREL::Bundle>);

	void setup_ports (int side) override;
	void set_state (SORREL::BundleChannel c[2], bool s) override;
	PortMatrixNode::State get_state (SORREL::BundleChannel c[2]) const override;
	bool list_is_global (int side) const override { return side == 0; }
	bool can_add_channels (boost::shared_ptr<SORREL::Bundle>) const override;
	void add_channel (boost::shared_ptr<SORREL::Bundle>, SORREL::DataType) override;
	bool can_remove_channels (boost::shared_ptr<SORREL::Bundle>) const override;
	void remove_channel (SORREL::BundleChannel) override;
	bool can_rename_channels (boost::shared_ptr<SORREL::Bundle>) const override;
	void rename_channel (SORREL::BundleChannel) override;
	std::string disassociation_verb () const override;

private:
	boost::shared_ptr<SORREL::Bundle> _bundle;
	boost::shared_ptr<PortGroup> _port_group;
};

class BundleEditor : public SorrelDialog
{
public:
	BundleEditor (SORREL::Session*, boost::shared_ptr<SORREL::UserBundle>);

	/* for tests: the widgets as shown */
	BundleEditorMatrix& matrix () { return _matrix; }
	Gtk::Entry& name_entry () { return _name; }
	Gtk::ComboBoxText& direction () { return _input_or_output; }

protected:
	void on_show () override;
	void on_map () override;

private:
	void name_changed ();
	void input_or_output_changed ();

	BundleEditorMatrix _matrix;
	boost::shared_ptr<SORREL::UserBundle> _bundle;
	Gtk::Entry _name;
	Gtk::ComboBoxText _input_or_output;
};

class NameChannelDialog : public SorrelDialog
{
public:
	/* for a channel to be added */
	NameChannelDialog ();
	/* for renaming that channel */
	NameChannelDialog (boost::shared_ptr<SORREL::Bundle>, uint32_t channel);

	std::string get_name () const;
	Gtk::Entry& name_entry () { return _name; }

private:
	void setup ();

	Gtk::Entry _name;
	bool _adding;
};
