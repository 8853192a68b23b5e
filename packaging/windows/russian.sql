-- Applied by scripts/package-windows to the package wixl made, one statement a line, after the
-- package got the Windows-1251 code page: the Russian texts, and the components of the journal and
-- the run record and the installation key made permanent (16) and never overwritten (128) beside their 64-bit flag (256).
UPDATE `Property` SET `Value` = 'Брелион 2.0' WHERE `Property` = 'ProductName'
UPDATE `Shortcut` SET `Name` = 'Брелион 2.0', `Description` = 'Тренажёр логических схем' WHERE `Shortcut` = 'TrainerShortcut'
UPDATE `Shortcut` SET `Name` = 'Брелион 2.0 — журнал учителя', `Description` = 'Журнал учеников и их оценки' WHERE `Shortcut` = 'TeacherShortcut'
UPDATE `LaunchCondition` SET `Description` = 'Уже установлена более новая версия Брелион 2.0.' WHERE `Condition` = 'NOT WIX_DOWNGRADE_DETECTED'
UPDATE `Component` SET `Attributes` = 400 WHERE `Component` = 'Journal' OR `Component` = 'RunRecord' OR `Component` = 'InstallKey'
-- The journal and the run record that an earlier installation left, by their permanent components.
CREATE TABLE `CompLocator` (`Signature_` CHAR(72) NOT NULL, `ComponentId` CHAR(38) NOT NULL, `Type` SHORT PRIMARY KEY `Signature_`)
INSERT INTO `CompLocator` (`Signature_`, `ComponentId`, `Type`) VALUES ('KeptJournal', '{F400991E-3DFC-428B-A2AC-D2BCEE9E794E}', 1)
INSERT INTO `CompLocator` (`Signature_`, `ComponentId`, `Type`) VALUES ('KeptRunRecord', '{EB71B791-53DC-4730-84DE-0B76624B6755}', 1)
INSERT INTO `AppSearch` (`Property`, `Signature_`) VALUES ('JOURNALKEPT', 'KeptJournal')
INSERT INTO `AppSearch` (`Property`, `Signature_`) VALUES ('RUNRECORDKEPT', 'KeptRunRecord')
UPDATE `LaunchCondition` SET `Description` = 'Брелион 2.0 работает в Windows 10 версии 1703 и новее (64-разрядной). На этом компьютере установлена более старая Windows.' WHERE `Description` = 'Brelion 2.0 needs a newer Windows.'
