// German texts.
#include "texts/text_set.h"

namespace quillon {

const TextSet TEXTS_DE{
  // Start-up
  .notice_title = "Hinweis",
  .already_running = "Die Quillon-Anwendung wird bereits ausgeführt!",

  // Vendor API
  .ssl_blocked_for = "SSL blockiert (Antivirus/Firewall) für ",

  // Synchronization pass
  .sync_starting = "Starte Überprüfung der Dateisynchronisation...",
  .no_selected_files = "Keine ausgewählten Dateien zur Überprüfung auf dem Server gefunden.",
  .file_not_found_refreshing = "Datei nicht gefunden. Adressen vom Server werden aktualisiert...",
  .downloading = "Lade herunter ",
  .unable_to_delete_prefix = "Löschen von '",
  .file_in_use_suffix = "' nicht möglich: Datei wird verwendet.",
  .successfully_downloaded = "Erfolgreich heruntergeladen ",
  .pending_files_suffix = " ausstehende Dateien).",
  .successfully_updated = "Erfolgreich aktualisiert: ",
  .error_extracting = "Fehler beim Entpacken von ",
  .extract_error_separator = ": ",
  .sync_completed = "Synchronisation abgeschlossen.",
  .all_up_to_date = "Alle ausgewählten Dateien sind bereits auf dem neuesten Stand.",
  .download_api_error = "Download/API-Fehler: ",
  .critical_download_cycle = "Kritischer Fehler im Download-Zyklus (run_download_cycle).",

  // Service loop
  .login_changed_stopped = "Anmeldedaten geändert! Download gestoppt.",
  .error_background_loop = "Fehler beim Ausführen der Hintergrundschleife.",
  .scheduled_check_prefix = "Geplante Routineprüfung (",
  .no_login_stored = "Keine Anmeldedaten gespeichert. Bitte melden Sie sich im Anwendungsfenster an.",
  .service_lock_failed = "Der Dienst konnte nicht gestartet werden: ",

  // Service start and stop
  .bat_create_failed = "Hinweis: Fehler beim Erstellen der .bat-Datei.",
  .bat_write_failed = "Schreiben der .bat in Startup fehlgeschlagen.",
  .bat_path_unreadable = "Der Autostart wird nicht funktionieren: cmd.exe kann den Pfad des Programms in der Codepage der Konsole nicht lesen, und der Pfad hat keine Kurzform: ",
  .autostart_failed_macos = "Fehler bei der Registrierung im Autostart (macOS): ",
  .autostart_failed_linux = "Fehler bei der Registrierung im Autostart (Linux): ",
  .process_start_error = "Fehler beim Prozessstart: ",
  .service_started = "Hintergrunddienst erfolgreich gestartet.",
  .bat_delete_failed = "Löschen der .bat aus Startup fehlgeschlagen.",
  .service_terminated = "Hintergrunddienst vom Benutzer beendet.",

  // Main window
  .frame_login = " 1. Anmeldedaten ",
  .user_label = "Benutzer:",
  .pass_label = "Passwort:",
  .forgot_password = "Passwort vergessen",
  .check_login_button = "Prüfen / Anmelden",
  .frame_folder = " 2. Ordner- & App-Einstellungen ",
  .browse_button = "Durchsuchen...",
  .settings_button = "Einstellungen",
  .frame_data = " 3. Datenauswahl ",
  .name_header_initial = "Paketname ↑",
  .server_header_initial = "Server (Verfügbar) ↕",
  .local_header_initial = "Lokal (Heruntergeladen) ↕",
  .frame_service = " 4. Dienststeuerung ",

  // Login check
  .checking_credentials = "Überprüfe Anmeldedaten...",
  .attention_title = "Achtung",
  .credentials_required = "Sie müssen in Schritt 1 einen Benutzernamen und ein Passwort eingeben.",
  .invalid_credentials_title = "Ungültige Anmeldedaten",
  .invalid_credentials = "Nur lateinische Zeichen, Zahlen oder Symbole (keine Leerzeichen).",
  .client_identified = "Bestehender Kunde erfolgreich identifiziert.",
  .login_successful_hint = "Anmeldung erfolgreich!\nBitte fahren Sie mit Schritt 3 fort und wählen Sie die gewünschten Daten aus.",
  .wrong_password_log = "Fehler: Falsches Passwort für bestehenden Benutzernamen.",
  .wrong_password_title = "Falsches Passwort",
  .wrong_password_body = "Dieser Benutzername gehört zu einem bestehenden Konto.\nBitte überprüfen Sie Ihr Passwort und versuchen Sie es erneut.",
  .wrong_password_hint = "Falsches Passwort für bestehenden Benutzernamen.",
  .server_communication_error = "Fehler: Kommunikation mit dem Server fehlgeschlagen.",

  // Package table
  .retrieving_packages = "Rufe verfügbare Pakete vom Server ab...",
  .api_not_json = "API hat kein JSON zurückgegeben: ",
  .server_error_http = "Server Fehler (HTTP ",
  .php_error = "PHP Fehler: ",
  .unknown = "Unbekannt",
  .retrieval_error = "Abruffehler: ",
  .never = "Niemals",
  .displayed_prefix = "",
  .displayed_suffix = " verfügbare Datenpakete werden angezeigt.",
  .name_column_title = "Paketname",
  .server_column_title = "Server (Verfügbar)",
  .local_column_title = "Lokal (Heruntergeladen)",
  .selected_for_download = "Zum Download ausgewählt: ",
  .removed_from_download = "Vom Download entfernt: ",

  // Status poll and service button
  .login_button = "Anmelden",
  .stop_service = "Dienst beenden",
  .start_service = "Dienst starten",
  .next_sync_prefix = "Nächste Sync: ~",
  .service_syncing = "Dienst: Synchronisation läuft...",
  .service_starting = "Dienst: Startet...",
  .service_stopped = "Dienst: Gestoppt",
  .confirm_stop_title = "Beenden bestätigen",
  .confirm_stop_question = "Sind Sie sicher, dass Sie den Dienst beenden möchten?",
  .confirm_stop_warning = "WARNUNG: Wenn Sie den Dienst beenden, werden Ihre Dateien NICHT MEHR automatisch aktualisiert.",
  .confirm_stop_background_hint = "Wenn Sie nur möchten, dass die Updates im Hintergrund fortgesetzt werden, klicken Sie auf 'Nein' und schließen Sie das QLN-Anwendungsfenster (über das X oben rechts).",
  .confirm_stop_proceed = "Möchten Sie wirklich mit dem Beenden fortfahren?",

  // Settings dialog
  .settings_title = "App-Einstellungen",
  .interval_label = "Prüfintervall (Sekunden):",
  .interval_hint = "*Mindestgrenze: 900 Sekunden (15 Minuten)",
  .timeout_label = "Zeitüberschreitung (Timeout):",
  .timeout_hint = "*Grenzen: 10 bis 120 Sekunden",
  .times_label = "Bestimmte Zeiten (durch Komma getrennt):",
  .save_settings_button = "Einstellungen speichern",
  .error_title = "Fehler",
  .times_too_close = "Geplante Zeiten müssen mindestens 15 Minuten auseinander liegen!",
  .times_too_close_midnight = "Die letzte und erste Zeit des Tages müssen mindestens 15 Minuten auseinander liegen!",
  .time_format_incorrect = "Das Zeitformat ist falsch.\nBeispiel: 16:01, 18:10",
  .success_title = "Erfolg",
  .settings_saved = "Einstellungen erfolgreich gespeichert!",
  .unable_to_save_prefix = "Speichern nicht möglich:\n",

  // Quick-start guide
  .guide_title = "Schnellstartanleitung",
  .guide_welcome = "Willkommen beim Quillon Downloader v.3!",
  .guide_intro = "Befolgen Sie 4 einfache Schritte, um mit dem Herunterladen Ihrer Daten zu beginnen:",
  .guide_step1 = "1. Geben Sie den Benutzernamen und das Passwort Ihres Kontos auf unserer Website ein und klicken Sie auf 'Anmelden'.",
  .guide_step2 = "2. Wählen Sie den Ordner aus, in dem Ihre Dateien gespeichert werden sollen.",
  .guide_step3 = "3. Wählen (Markieren) Sie die gewünschten Dateien aus.",
  .guide_step4 = "4. Klicken Sie auf 'Dienst starten', danach läuft der automatische Download selbstständig im Hintergrund.",
  .guide_outro = "In wenigen Sekunden finden Sie die ausgewählten Dateien im Ordner. Schließen Sie das Anwendungsfenster, und die Preisdateien werden automatisch aktualisiert!",
  .guide_dont_show = "Diese Nachricht nicht mehr anzeigen",
  .guide_got_it = "Verstanden, los geht's!",
  .guide_save_failed = "Speichern der Auswahl nicht möglich.",

  .settings_button_font_size = 9,
};

}  // namespace quillon
