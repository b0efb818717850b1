/* TemplateDialog: the "Manage Templates" dialog, one page per kind of
 * template (whole sessions, single tracks). A page lists its templates
 * and renames, describes, removes, exports and imports them; every change
 * is made on disk at once. The dialog is a local object of the command
 * that runs it.
 *
 * GUI thread only; the archive operations block the GUI thread while
 * they run and keep it drawing through their progress reports.
 */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/liststore.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>

#include "kiln/scoped_connections.h"
#include "kiln/signals.h"
#include "sorrel/template_utils.h"

#include "config/progress_reporter.h"
#include "config/sorrel_dialog.h"

class XMLNode;
class XMLTree;

class TemplateManager : public Gtk::HBox, public ProgressReporter
{
public:
	virtual ~TemplateManager () {}

	virtual void init () = 0;
	void handle_dirty_description ();

	/* after an import: the archive may have held the other kind's too */
	Kiln::Signal0<void> TemplatesImported;

	/* the work behind "Export all" and "Import" once a file is chosen:
	   false (a message on the error stream) when nothing was done */
	bool export_templates_to (std::string const& archive);
	bool import_templates_from (std::string const& archive);

	/* the largest file an imported archive may unpack */
	static const int64_t max_imported_file_size;

	Gtk::TreeView& tree_view () { return _treeview; }
	Gtk::TextView& description_editor () { return _description_editor; }
	Gtk::Button& save_desc_button () { return _save_desc; }
	Gtk::Button& rename_button () { return _rename_button; }
	Gtk::Button& remove_button () { return _remove_button; }
	Gtk::Button& export_button () { return _export_all_templates_button; }
	Gtk::Button& import_button () { return _import_template_set_button; }
	bool description_dirty () const { return _desc_dirty; }

protected:
	TemplateManager ();

	virtual void delete_selected_template () = 0;
	virtual void get_templates (std::vector<SORREL::TemplateInfo>&) const = 0;
	virtual void rename_template (Gtk::TreeModel::iterator&, Glib::ustring const&) = 0;
	virtual void save_template_desc ();
	virtual std::string templates_dir () const = 0;
	virtual std::string template_file (Gtk::TreeModel::const_iterator const&) const = 0;
	virtual bool adjust_xml_tree (XMLTree&, std::string const&, std::string const&) const = 0;
	void update_progress_gui (float) override;

	void setup_model (std::vector<SORREL::TemplateInfo> const&);
	void fill ();
	void row_selection_changed ();
	bool adjust_plugin_paths (XMLNode*, std::string const&, std::string const&) const;

	struct SessionTemplateColumns : public Gtk::TreeModel::ColumnRecord {
		SessionTemplateColumns ()
		{
			add (name);
			add (path);
			add (description);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> path;
		Gtk::TreeModelColumn<std::string> description;
	};

	Gtk::TextView _description_editor;
	Gtk::Button _save_desc;
	Glib::RefPtr<Gtk::ListStore> _template_model;
	SessionTemplateColumns _template_columns;
	Gtk::TreeModel::iterator _current_selection;
	Gtk::ProgressBar _progress_bar;
	std::string _current_action;

private:
	Gtk::TreeView _treeview;
	Gtk::CellRendererText _validating_cellrenderer;
	Gtk::TreeView::Column _validated_column;
	bool _desc_dirty;
	Gtk::Button _remove_button;
	Gtk::Button _rename_button;
	Gtk::Button _export_all_templates_button;
	Gtk::Button _import_template_set_button;
	sigc::connection _cursor_changed_connection;

	void render_template_names (Gtk::CellRenderer*, Gtk::TreeModel::iterator const&);
	void start_edit ();
	bool key_event (GdkEventKey*);
	void validate_edit (Glib::ustring const& path, Glib::ustring const& new_name);
	void set_desc_dirty ();
	void export_all_templates ();
	void import_template_set ();
	void rewrite_template_files (std::string const& dir, std::string const& from_prefix,
				     std::string const& to_prefix) const;
};

class SessionTemplateManager : public TemplateManager
{
public:
	void init () override { fill (); }

private:
	void delete_selected_template () override;
	void get_templates (std::vector<SORREL::TemplateInfo>&) const override;
	void rename_template (Gtk::TreeModel::iterator&, Glib::ustring const&) override;
	std::string templates_dir () const override;
	std::string template_file (Gtk::TreeModel::const_iterator const&) const override;
	bool adjust_xml_tree (XMLTree&, std::string const&, std::string const&) const override;
};

class RouteTemplateManager : public TemplateManager
{
public:
	void init () override { fill (); }

private:
	void delete_selected_template () override;
	void get_templates (std::vector<SORREL::TemplateInfo>&) const override;
	void rename_template (Gtk::TreeModel::iterator&, Glib::ustring const&) override;
	std::string templates_dir () const override;
	std::string template_file (Gtk::TreeModel::const_iterator const&) const override;
	bool adjust_xml_tree (XMLTree&, std::string const&, std::string const&) const override;
};

class TemplateDialog : public SorrelDialog, public Kiln::ScopedConnectionList
{
public:
	TemplateDialog ();
	~TemplateDialog () {}

	SessionTemplateManager& session_page () { return *_session_page; }
	RouteTemplateManager& route_page () { return *_route_page; }

private:
	/* managed: owned by the dialog's widget tree */
	SessionTemplateManager* _session_page;
	RouteTemplateManager* _route_page;
};
