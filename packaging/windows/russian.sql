-- Applied by scripts/package-windows to the package wixl made, one statement a line, after the
-- package got the Windows-1251 code page: the Russian texts, and the components of the journal and
-- the run record made permanent (16) and never overwritten (128) beside their 64-bit flag (256).
UPDATE `Property` SET `Value` = 'Брелион 2.0' WHERE `Property` = 'ProductName'
UPDATE `Shortcut` SET `Name` = 'Брелион 2.0', `Description` = 'Тренажёр логических схем' WHERE `Shortcut` = 'TrainerShortcut'
UPDATE `Shortcut` SET `Name` = 'Брелион 2.0 — журнал учителя', `Description` = 'Журнал учеников и их оценки' WHERE `Shortcut` = 'TeacherShortcut'
UPDATE `LaunchCondition` SET `Description` = 'Уже установлена более новая версия Брелион 2.0.' WHERE `Condition` = 'NOT WIX_DOWNGRADE_DETECTED'
UPDATE `Component` SET `Attributes` = 400 WHERE `Component` = 'Journal' OR `Component` = 'RunRecord'
