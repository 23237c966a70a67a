// Greek texts. Some entries stay in English, as the Greek edition shows them.
#include "texts/text_set.h"

namespace quillon {

const TextSet TEXTS_GR{
  // Start-up
  .notice_title = "Ειδοποίηση",
  .already_running = "Η εφαρμογή Quillon βρίσκεται ήδη σε λειτουργία!",

  // Vendor API
  .ssl_blocked_for = "SSL Blocked (Antivirus/Firewall) για ",

  // Synchronization pass
  .sync_starting = "Έναρξη ελέγχου συγχρονισμού αρχείων...",
  .no_selected_files = "Δεν βρέθηκαν επιλεγμένα αρχεία προς έλεγχο στον διακομιστή.",
  .file_not_found_refreshing = "⚠️ Το αρχείο δεν βρέθηκε. Ενημέρωση διευθύνσεων από τον διακομιστή...",
  .downloading = "Λήψη ",
  .unable_to_delete_prefix = "Αδυναμία διαγραφής '",
  .file_in_use_suffix = "': Το αρχείο χρησιμοποιείται.",
  .successfully_downloaded = "Επιτυχής λήψη ",
  .pending_files_suffix = " αρχεία σε αναμονή).",
  .successfully_updated = "Επιτυχής ενημέρωση: ",
  .error_extracting = "Σφάλμα κατά την αποσυμπίεση του ",
  .extract_error_separator = ": ",
  .sync_completed = "Ο συγχρονισμός ολοκληρώθηκε.",
  .all_up_to_date = "Όλα τα επιλεγμένα αρχεία είναι ήδη ενημερωμένα.",
  .download_api_error = "Σφάλμα Λήψης/API: ",
  .critical_download_cycle = "Κρίσιμο σφάλμα στον κύκλο λήψης (run_download_cycle).",

  // Service loop
  .login_changed_stopped = "🛑 Τα στοιχεία σύνδεσης άλλαξαν! Η λήψη σταμάτησε.",
  .error_background_loop = "Σφάλμα κατά την εκτέλεση του background loop.",
  .scheduled_check_prefix = "⏰ Προγραμματισμένος έλεγχος ρουτίνας (",
  .no_login_stored = "⚠️ Δεν υπάρχουν αποθηκευμένα στοιχεία σύνδεσης. Παρακαλώ συνδεθείτε από το παράθυρο της εφαρμογής.",
  .service_lock_failed = "Η υπηρεσία δεν μπόρεσε να ξεκινήσει: ",

  // Service start and stop
  .bat_create_failed = "Ειδοποίηση: Αποτυχία δημιουργίας αρχείου .bat.",
  .bat_write_failed = "Αποτυχία εγγραφής .bat στο Startup.",
  .bat_path_unreadable = "Η αυτόματη εκκίνηση δεν θα λειτουργήσει: το cmd.exe δεν μπορεί να διαβάσει τη διαδρομή του προγράμματος στην κωδικοσελίδα της κονσόλας και η διαδρομή δεν έχει σύντομη μορφή: ",
  .autostart_failed_macos = "Αποτυχία εγγραφής στην αυτόματη εκκίνηση (macOS): ",
  .autostart_failed_linux = "Αποτυχία εγγραφής στην αυτόματη εκκίνηση (Linux): ",
  .process_start_error = "Σφάλμα εκκίνησης διεργασίας: ",
  .service_started = "Η υπηρεσία παρασκηνίου ξεκίνησε επιτυχώς.",
  .bat_delete_failed = "Αποτυχία διαγραφής .bat από το Startup.",
  .service_terminated = "Η υπηρεσία παρασκηνίου τερματίστηκε από τον χρήστη.",

  // Main window
  .frame_login = " 1. Στοιχεία Σύνδεσης ",
  .user_label = "User:",
  .pass_label = "Pass:",
  .forgot_password = "Ξέχασα τον κωδικό μου",
  .check_login_button = "Έλεγχος / Σύνδεση",
  .frame_folder = " 2. Ρυθμίσεις Φακέλου & Εφαρμογής ",
  .browse_button = "Browse...",
  .settings_button = "⚙️",
  .frame_data = " 3. Επιλογή Δεδομένων ",
  .name_header_initial = "Όνομα Πακέτου ↑",
  .server_header_initial = "Server (Διαθέσιμο) ↕",
  .local_header_initial = "Τοπικά (Λήψη) ↕",
  .frame_service = " 4. Έλεγχος Υπηρεσίας ",

  // Login check
  .checking_credentials = "Έλεγχος στοιχείων...",
  .attention_title = "Προσοχή",
  .credentials_required = "Πρέπει να εισάγετε Όνομα και Κωδικό στο Βήμα 1.",
  .invalid_credentials_title = "Λάθος Στοιχεία",
  .invalid_credentials = "Λατινικοί χαρακτήρες, αριθμοί ή σύμβολα μόνο (χωρίς κενά).",
  .client_identified = "Επιτυχής ταυτοποίηση υπάρχοντος πελάτη.",
  .login_successful_hint = "✅ Η σύνδεσή σας ήταν επιτυχής!\nΠαρακαλώ προχωρήστε στο Βήμα 3 και επιλέξτε τα δεδομένα που θέλετε.",
  .wrong_password_log = "Σφάλμα: Λάθος Κωδικός για υπάρχον Όνομα Χρήστη.",
  .wrong_password_title = "Λάθος Κωδικός",
  .wrong_password_body = "Αυτό το Όνομα Χρήστη ανήκει σε υπάρχοντα λογαριασμό.\nΠαρακαλώ ελέγξτε τον Κωδικό σας και δοκιμάστε ξανά.",
  .wrong_password_hint = "❌ Λάθος Κωδικός για υπάρχον Όνομα.",
  .server_communication_error = "Σφάλμα: Αποτυχία επικοινωνίας με τον διακομιστή.",

  // Package table
  .retrieving_packages = "Ανάκτηση διαθέσιμων πακέτων από τον διακομιστή...",
  .api_not_json = "Το API δεν επέστρεψε JSON: ",
  .server_error_http = "Σφάλμα Server (HTTP ",
  .php_error = "Σφάλμα PHP: ",
  .unknown = "Άγνωστο",
  .retrieval_error = "Σφάλμα Ανάκτησης: ",
  .never = "Ποτέ",
  .displayed_prefix = "Εμφανίστηκαν ",
  .displayed_suffix = " διαθέσιμα πακέτα δεδομένων.",
  .name_column_title = "Όνομα Πακέτου",
  .server_column_title = "Server (Διαθέσιμο)",
  .local_column_title = "Τοπικά (Λήψη)",
  .selected_for_download = "Επιλέχθηκε για λήψη: ",
  .removed_from_download = "Αφαιρέθηκε από τη λήψη: ",

  // Status poll and service button
  .login_button = "Login / Σύνδεση",
  .stop_service = "Stop Service",
  .start_service = "Start Service",
  .next_sync_prefix = "Next Sync: ~",
  .service_syncing = "Service: Συγχρονισμός σε εξέλιξη...",
  .service_starting = "Service: Εκκίνηση...",
  .service_stopped = "Service: Stopped",
  .confirm_stop_title = "Επιβεβαίωση Διακοπής",
  .confirm_stop_question = "Είστε σίγουροι ότι θέλετε να σταματήσετε την υπηρεσία;",
  .confirm_stop_warning = "⚠️ ΠΡΟΣΟΧΗ: Αν διακόψετε την υπηρεσία, τα αρχεία σας ΔΕΝ θα ενημερώνονται πλέον αυτόματα.",
  .confirm_stop_background_hint = "💡 Αν θέλετε απλώς να συνεχιστεί η ενημέρωση στο παρασκήνιο, πατήστε 'Όχι' και κλείστε το παράθυρο της εφαρμογής QLN (από το X πάνω δεξιά).",
  .confirm_stop_proceed = "Θέλετε σίγουρα να προχωρήσετε στη διακοπή;",

  // Settings dialog
  .settings_title = "Ρυθμίσεις Εφαρμογής",
  .interval_label = "Συχνότητα Ελέγχου (Δευτερόλεπτα):",
  .interval_hint = "*Ελάχιστο όριο: 900 δευτερόλεπτα (15 λεπτά)",
  .timeout_label = "Χρόνος Λήξης (Timeout):",
  .timeout_hint = "*Όρια: 10 έως 120 δευτερόλεπτα",
  .times_label = "Συγκεκριμένες Ώρες (κόμμα ενδιάμεσα):",
  .save_settings_button = "Αποθήκευση Ρυθμίσεων",
  .error_title = "Σφάλμα",
  .times_too_close = "Οι προγραμματισμένες ώρες πρέπει να απέχουν τουλάχιστον 15 λεπτά μεταξύ τους!",
  .times_too_close_midnight = "Η τελευταία και η πρώτη ώρα της ημέρας πρέπει να απέχουν τουλάχιστον 15 λεπτά!",
  .time_format_incorrect = "Η μορφή των ωρών δεν είναι σωστή.\nΠαράδειγμα: 16:01, 18:10",
  .success_title = "Επιτυχία",
  .settings_saved = "Οι ρυθμίσεις αποθηκεύτηκαν επιτυχώς!",
  .unable_to_save_prefix = "Αδυναμία αποθήκευσης:\n",

  // Quick-start guide
  .guide_title = "Οδηγός Γρήγορης Εκκίνησης",
  .guide_welcome = "Καλώς ήρθατε στο Quillon Downloader v.3!",
  .guide_intro = "Για να ξεκινήσετε τη λήψη των δεδομένων σας, ακολουθήστε 4 απλά βήματα:",
  .guide_step1 = "1. Εισάγετε το Όνομα Χρήστη και τον Κωδικό του λογαριασμού σας στην ιστοσελίδα μας και πατήστε 'Login / Σύνδεση'.",
  .guide_step2 = "2. Επιλέξτε τον φάκελο που θέλετε να αποθηκεύονται τα αρχεία σας.",
  .guide_step3 = "3. Επιλέξτε (τσεκάρετε) αυτά που επιθυμείτε να κατεβαίνουν.",
  .guide_step4 = "4. Πατήστε 'Start Service' και η αυτόματη λήψη θα γίνεται από μόνη της στο παρασκήνιο.",
  .guide_outro = "Σε λίγα δευτερόλεπτα θα έχετε τα αρχεία που επιλέξατε στον φάκελο έτοιμα για να τα ανοίξετε. Κλείστε το παράθυρο της εφαρμογής και τα αρχεία τιμών θα ενημερώνονται αυτόματα!",
  .guide_dont_show = "Να μην εμφανιστεί ξανά αυτό το μήνυμα",
  .guide_got_it = "Κατάλαβα, πάμε να ξεκινήσουμε!",
  .guide_save_failed = "Αδυναμία αποθήκευσης επιλογής οδηγού.",

  .settings_button_font_size = 10,
};

}  // namespace quillon
