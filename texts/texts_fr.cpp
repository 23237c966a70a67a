// French texts (with the French blank before a colon).
#include "texts/text_set.h"

namespace quillon {

const TextSet TEXTS_FR{
  // Start-up
  .notice_title = "Avis",
  .already_running = "L'application Quillon est déjà en cours d'exécution !",

  // Vendor API
  .ssl_blocked_for = "SSL bloqué (Antivirus/Pare-feu) pour ",

  // Synchronization pass
  .sync_starting = "Démarrage de la vérification de la synchronisation des fichiers...",
  .no_selected_files = "Aucun fichier sélectionné trouvé pour vérification sur le serveur.",
  .file_not_found_refreshing = "Fichier introuvable. Mise à jour des adresses depuis le serveur...",
  .downloading = "Téléchargement de ",
  .unable_to_delete_prefix = "Impossible de supprimer '",
  .file_in_use_suffix = "' : Le fichier est en cours d'utilisation.",
  .successfully_downloaded = "Téléchargement réussi de ",
  .pending_files_suffix = " fichiers en attente).",
  .successfully_updated = "Mise à jour réussie : ",
  .error_extracting = "Erreur lors de l'extraction de ",
  .extract_error_separator = " : ",
  .sync_completed = "Synchronisation terminée.",
  .all_up_to_date = "Tous les fichiers sélectionnés sont déjà à jour.",
  .download_api_error = "Erreur de téléchargement/API : ",
  .critical_download_cycle = "Erreur critique dans le cycle de téléchargement (run_download_cycle).",

  // Service loop
  .login_changed_stopped = "Identifiants de connexion modifiés ! Téléchargement arrêté.",
  .error_background_loop = "Erreur lors de l'exécution de la boucle en arrière-plan.",
  .scheduled_check_prefix = "Vérification de routine programmée (",
  .no_login_stored = "Aucun identifiant de connexion enregistré. Veuillez vous connecter depuis la fenêtre de l'application.",
  .service_lock_failed = "Le service n'a pas pu démarrer : ",

  // Service start and stop
  .bat_create_failed = "Remarque : Échec de la création du fichier .bat.",
  .bat_write_failed = "Échec de l'écriture du .bat dans Startup.",
  .bat_path_unreadable = "Le démarrage automatique ne fonctionnera pas : cmd.exe ne peut pas lire le chemin du programme dans la page de codes de la console, et ce chemin n'a pas de forme courte : ",
  .autostart_failed_macos = "Échec de l'enregistrement dans le démarrage automatique (macOS) : ",
  .autostart_failed_linux = "Échec de l'enregistrement dans le démarrage automatique (Linux) : ",
  .process_start_error = "Erreur de démarrage du processus : ",
  .service_started = "Service d'arrière-plan démarré avec succès.",
  .bat_delete_failed = "Échec de la suppression du .bat de Startup.",
  .service_terminated = "Service d'arrière-plan arrêté par l'utilisateur.",

  // Main window
  .frame_login = " 1. Identifiants de connexion ",
  .user_label = "Utilisateur :",
  .pass_label = "Mot de passe :",
  .forgot_password = "Mot de passe oublié",
  .check_login_button = "Vérifier / Se connecter",
  .frame_folder = " 2. Paramètres du dossier et de l'application ",
  .browse_button = "Parcourir...",
  .settings_button = "Paramètres",
  .frame_data = " 3. Sélection des données ",
  .name_header_initial = "Nom du paquet ↑",
  .server_header_initial = "Serveur (Disponible) ↕",
  .local_header_initial = "Local (Téléchargé) ↕",
  .frame_service = " 4. Contrôle du service ",

  // Login check
  .checking_credentials = "Vérification des identifiants...",
  .attention_title = "Attention",
  .credentials_required = "Vous devez saisir un nom d'utilisateur et un mot de passe à l'étape 1.",
  .invalid_credentials_title = "Identifiants invalides",
  .invalid_credentials = "Uniquement des caractères latins, chiffres ou symboles (sans espaces).",
  .client_identified = "Client existant identifié avec succès.",
  .login_successful_hint = "Connexion réussie !\nVeuillez passer à l'étape 3 et sélectionner les données souhaitées.",
  .wrong_password_log = "Erreur : Mauvais mot de passe pour le nom d'utilisateur existant.",
  .wrong_password_title = "Mauvais mot de passe",
  .wrong_password_body = "Ce nom d'utilisateur appartient à un compte existant.\nVeuillez vérifier votre mot de passe et réessayer.",
  .wrong_password_hint = "Mot de passe incorrect pour le nom d'utilisateur existant.",
  .server_communication_error = "Erreur : La communication avec le serveur a échoué.",

  // Package table
  .retrieving_packages = "Récupération des paquets disponibles depuis le serveur...",
  .api_not_json = "L'API n'a pas retourné de JSON : ",
  .server_error_http = "Erreur serveur (HTTP ",
  .php_error = "Erreur PHP : ",
  .unknown = "Inconnu",
  .retrieval_error = "Erreur de récupération : ",
  .never = "Jamais",
  .displayed_prefix = "",
  .displayed_suffix = " paquets de données disponibles affichés.",
  .name_column_title = "Nom du paquet",
  .server_column_title = "Serveur (Disponible)",
  .local_column_title = "Local (Téléchargé)",
  .selected_for_download = "Sélectionné pour le téléchargement : ",
  .removed_from_download = "Supprimé du téléchargement : ",

  // Status poll and service button
  .login_button = "Connexion",
  .stop_service = "Arrêter le service",
  .start_service = "Démarrer le service",
  .next_sync_prefix = "Prochaine sync : ~",
  .service_syncing = "Service : Synchronisation en cours...",
  .service_starting = "Service : Démarrage...",
  .service_stopped = "Service : Arrêté",
  .confirm_stop_title = "Confirmer l'arrêt",
  .confirm_stop_question = "Êtes-vous sûr de vouloir arrêter le service ?",
  .confirm_stop_warning = "AVERTISSEMENT : Si vous arrêtez le service, vos fichiers ne seront PLUS mis à jour automatiquement.",
  .confirm_stop_background_hint = "Si vous souhaitez simplement que les mises à jour continuent en arrière-plan, cliquez sur 'Non' et fermez la fenêtre de l'application QLN (avec le X en haut à droite).",
  .confirm_stop_proceed = "Voulez-vous vraiment procéder à l'arrêt ?",

  // Settings dialog
  .settings_title = "Paramètres de l'application",
  .interval_label = "Intervalle de vérification (secondes) :",
  .interval_hint = "*Limite minimum : 900 secondes (15 minutes)",
  .timeout_label = "Délai d'attente (Timeout) :",
  .timeout_hint = "*Limites : 10 à 120 secondes",
  .times_label = "Heures spécifiques (séparées par une virgule) :",
  .save_settings_button = "Enregistrer les paramètres",
  .error_title = "Erreur",
  .times_too_close = "Les heures programmées doivent être espacées d'au moins 15 minutes !",
  .times_too_close_midnight = "La dernière et la première heure de la journée doivent être espacées d'au moins 15 minutes !",
  .time_format_incorrect = "Le format de l'heure est incorrect.\nExemple : 16:01, 18:10",
  .success_title = "Succès",
  .settings_saved = "Paramètres enregistrés avec succès !",
  .unable_to_save_prefix = "Impossible d'enregistrer :\n",

  // Quick-start guide
  .guide_title = "Guide de démarrage rapide",
  .guide_welcome = "Bienvenue dans Quillon Downloader v.3 !",
  .guide_intro = "Pour commencer à télécharger vos données, suivez 4 étapes simples :",
  .guide_step1 = "1. Saisissez le nom d'utilisateur et le mot de passe de votre compte sur notre site web, puis cliquez sur 'Connexion'.",
  .guide_step2 = "2. Sélectionnez le dossier dans lequel vous souhaitez que vos fichiers soient enregistrés.",
  .guide_step3 = "3. Sélectionnez (cochez) ceux que vous souhaitez télécharger.",
  .guide_step4 = "4. Cliquez sur 'Démarrer le service' : le téléchargement automatique s'effectuera ensuite tout seul en arrière-plan.",
  .guide_outro = "En quelques secondes, vous aurez les fichiers que vous avez sélectionnés dans le dossier prêts à être ouverts. Fermez la fenêtre de l'application et les fichiers de prix se mettront à jour automatiquement !",
  .guide_dont_show = "Ne plus afficher ce message",
  .guide_got_it = "Compris, commençons !",
  .guide_save_failed = "Impossible d'enregistrer le choix du guide.",

  .settings_button_font_size = 9,
};

}  // namespace quillon
